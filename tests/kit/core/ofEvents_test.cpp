// The per-window events: which event each notify raises, the records, the held state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofConstants.h"
#include "ofEvents.h"

namespace {

TEST(ofConstants, KeyCodesAreTheKitsValues) {
    // F1 to F12 run from 257 to 268 with no gaps, so F12 minus F1 is 11. The modifier codes sit at
    // 0x300, 0x500 and 0x900.
    const std::vector<std::pair<int, int>> codes = {
        {OF_KEY_BACKSPACE, 8}, {OF_KEY_TAB, 9},         {OF_KEY_RETURN, 13}, {OF_KEY_DEL, 127},
        {OF_KEY_F1, 257},      {OF_KEY_F11, 267},       {OF_KEY_F12, 268},   {OF_KEY_LEFT, 356},
        {OF_KEY_UP, 357},      {OF_KEY_RIGHT, 358},     {OF_KEY_DOWN, 359},  {OF_KEY_HOME, 362},
        {OF_KEY_END, 363},     {OF_KEY_CONTROL, 0x300}, {OF_KEY_ALT, 0x500}, {OF_KEY_SHIFT, 0x900},
    };
    for (const auto& [code, value] : codes)
        EXPECT_EQ(code, value);
    EXPECT_EQ(OF_KEY_F12 - OF_KEY_F1, 11);
}

TEST(ofMouseEventArgs, TypesAndFields) {
    EXPECT_EQ(ofMouseEventArgs::Pressed, 0);
    EXPECT_EQ(ofMouseEventArgs::Moved, 1);
    EXPECT_EQ(ofMouseEventArgs::Released, 2);
    EXPECT_EQ(ofMouseEventArgs::Dragged, 3);
    EXPECT_EQ(ofMouseEventArgs::Scrolled, 4);
    EXPECT_EQ(ofMouseEventArgs::Entered, 5);
    EXPECT_EQ(ofMouseEventArgs::Exited, 6);
    // Arguments are type, x, y, button, scrollX and scrollY, as the checks below show. The record
    // can be read as a const ofVec2f& of the pointer.
    ofMouseEventArgs args(ofMouseEventArgs::Scrolled, 10.5f, 20.0f, 2, 0.5f, -1.0f);
    const ofVec2f& point = args; // the record is the pointer position
    EXPECT_EQ(point, ofVec2f(10.5f, 20.0f));
    EXPECT_EQ(args.button, 2);
    EXPECT_EQ(args.scrollX, 0.5f);
    EXPECT_EQ(args.scrollY, -1.0f);
}

// Records which event fired and with what.
struct WindowListener {
    std::vector<std::string> trace;
    // Truncates x, y and the scroll values to int. Fields a notify leaves unset appear as b0 and
    // s0,0 in the expected trace.
    void mouse(const std::string& name, ofMouseEventArgs& a) {
        trace.push_back(name + " " + std::to_string(int(a.x)) + "," + std::to_string(int(a.y)) + " b" +
                        std::to_string(a.button) + " s" + std::to_string(int(a.scrollX)) + "," +
                        std::to_string(int(a.scrollY)));
    }
    void pressed(ofMouseEventArgs& a) { mouse("pressed", a); }
    void released(ofMouseEventArgs& a) { mouse("released", a); }
    void dragged(ofMouseEventArgs& a) { mouse("dragged", a); }
    void moved(ofMouseEventArgs& a) { mouse("moved", a); }
    void scrolled(ofMouseEventArgs& a) { mouse("scrolled", a); }
    void entered(ofMouseEventArgs& a) { mouse("entered", a); }
    void exited(ofMouseEventArgs& a) { mouse("exited", a); }
    // One handler serves both key events and tells them apart by the record's type.
    void key(ofKeyEventArgs& a) {
        trace.push_back((a.type == ofKeyEventArgs::Pressed ? "key+" : "key-") + std::to_string(a.key));
    }
    void resized(ofResizeEventArgs& a) {
        trace.push_back("resized " + std::to_string(a.width) + "x" + std::to_string(a.height));
    }
    void dropped(ofDragInfo& d) {
        trace.push_back("drop " + std::to_string(d.files.size()) + " at " +
                        std::to_string(int(d.position.x)));
    }
    void frame(ofEventArgs&) { trace.push_back("frame"); }
};

TEST(ofCoreEvents, EachNotifyRaisesItsEvent) {
    ofCoreEvents events;
    WindowListener l;
    ofAddListener(events.mousePressed, &l, &WindowListener::pressed);
    ofAddListener(events.mouseReleased, &l, &WindowListener::released);
    ofAddListener(events.mouseDragged, &l, &WindowListener::dragged);
    ofAddListener(events.mouseMoved, &l, &WindowListener::moved);
    ofAddListener(events.mouseScrolled, &l, &WindowListener::scrolled);
    ofAddListener(events.mouseEntered, &l, &WindowListener::entered);
    ofAddListener(events.mouseExited, &l, &WindowListener::exited);
    ofAddListener(events.keyPressed, &l, &WindowListener::key);
    ofAddListener(events.keyReleased, &l, &WindowListener::key);
    ofAddListener(events.windowResized, &l, &WindowListener::resized);
    ofAddListener(events.fileDragEvent, &l, &WindowListener::dropped);
    // setup, update, draw and exit all share one handler, so they show up as four "frame" entries.
    for (auto* e : {&events.setup, &events.update, &events.draw, &events.exit}) {
        ofAddListener(*e, &l, &WindowListener::frame);
    }

    events.notifyMousePressed(1, 2, 0);
    events.notifyMouseDragged(3, 4, 0);
    events.notifyMouseReleased(5, 6, 0);
    events.notifyMouseMoved(7, 8);
    events.notifyMouseScrolled(9, 10, 1, -2);
    events.notifyMouseEntered(11, 12);
    events.notifyMouseExited(13, 14);
    ofMouseEventArgs forwarded(ofMouseEventArgs::Dragged, 15, 16, 1);
    // The record's type, Dragged, picks the event, and its button 1 is passed through.
    events.notifyMouseEvent(forwarded); // a record re-sent by type
    // 'a' is reported as key code 97.
    events.notifyKeyPressed('a');
    events.notifyKeyReleased('a');
    events.notifyWindowResized(800, 600);
    ofDragInfo drop;
    drop.files = {"a.png", "b.png"};
    drop.position = ofPoint(30, 40, 0);
    events.notifyDragEvent(drop);
    events.notifySetup();
    events.notifyUpdate();
    events.notifyDraw();
    events.notifyExit();

    EXPECT_EQ(l.trace, (std::vector<std::string>{
                           "pressed 1,2 b0 s0,0", "dragged 3,4 b0 s0,0", "released 5,6 b0 s0,0",
                           "moved 7,8 b0 s0,0", "scrolled 9,10 b0 s1,-2", "entered 11,12 b0 s0,0",
                           "exited 13,14 b0 s0,0", "dragged 15,16 b1 s0,0", "key+97", "key-97",
                           "resized 800x600", "drop 2 at 30", "frame", "frame", "frame", "frame"}));
}

TEST(ofCoreEvents, TracksHeldKeysButtonsAndPointer) {
    ofCoreEvents events;
    EXPECT_FALSE(events.getKeyPressed());
    // Pressing the left alt key makes the combined OF_KEY_ALT read as held. The right alt and
    // shift keys do not.
    events.notifyKeyPressed(OF_KEY_LEFT_ALT);
    events.notifyKeyPressed('x');
    EXPECT_TRUE(events.getKeyPressed(OF_KEY_ALT)); // either side counts for the combined code
    EXPECT_TRUE(events.getKeyPressed(OF_KEY_LEFT_ALT));
    EXPECT_FALSE(events.getKeyPressed(OF_KEY_RIGHT_ALT));
    EXPECT_FALSE(events.getKeyPressed(OF_KEY_SHIFT));
    EXPECT_TRUE(events.getKeyPressed('x'));
    // Key codes are exact, so 'x' held does not make 'X' held.
    EXPECT_FALSE(events.getKeyPressed('X'));
    events.notifyKeyReleased(OF_KEY_LEFT_ALT);
    EXPECT_FALSE(events.getKeyPressed(OF_KEY_ALT));
    // With no argument, the check asks whether any key is held. 'x' still is.
    EXPECT_TRUE(events.getKeyPressed());

    events.notifyMousePressed(10, 20, OF_MOUSE_BUTTON_RIGHT);
    EXPECT_TRUE(events.getMousePressed(OF_MOUSE_BUTTON_RIGHT));
    EXPECT_FALSE(events.getMousePressed(OF_MOUSE_BUTTON_LEFT));
    events.notifyMouseDragged(30, 40, OF_MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(events.getMouseX(), 30);
    // The drag moved the pointer from (10, 20) to (30, 40), so the current X is 30 and the
    // previous Y is 20.
    EXPECT_EQ(events.getPreviousMouseY(), 20);
    events.notifyMouseReleased(30, 40, OF_MOUSE_BUTTON_RIGHT);
    // After the release, no button is held.
    EXPECT_FALSE(events.getMousePressed());
}

} // namespace
