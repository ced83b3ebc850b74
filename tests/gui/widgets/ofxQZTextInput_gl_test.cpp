/*
 * Tests ofxQZTextInput, a one-line field for an ofParameter<std::string>. A click starts editing
 * and places a cursor, keys edit a copy, and Return or a press on another input writes the copy
 * back with one notification. The fixture shows an ofxGuiGroup at (10, 10) and owns the inputs it
 * adds to it. InputProbe exposes the protected input box rectangle and redraw flag. Further tests
 * cover cursor placement, read-only fields, blinking, keys reaching the app, and removal of the
 * key listener and registry entry on destruction.
 */
#include "GuiWindowTest.h"
#include "WidgetTestSupport.h"

#include "ofAppRunner.h"
#include "ofxGuiGroup.h"
#include "ofxQZTextInput.h"
#include "ofUtils.h"

#include <GLFW/glfw3.h>

#include <chrono>

namespace {

// Subclassed only to read protected members; the constructors are passed straight through.
struct InputProbe : ofxQZTextInput {
    using ofxQZTextInput::ofxQZTextInput;
    const ofRectangle& box() const { return inputBox.getRectangles().at(0); }
    bool redrawPending() const { return needsRedraw; }
};

class TextInputTest : public GuiWindowTest {
protected:
    void SetUp() override {
        GuiWindowTest::SetUp();
        root.setup("root", "", 10, 10);
        show(&root);
    }
    void TearDown() override {
        hideAll();
        inputs.clear();
        GuiWindowTest::TearDown();
    }
    // root is given a raw pointer; the input itself lives in inputs until that vector is cleared.
    InputProbe* addInput(ofParameter<std::string>& p) {
        inputs.push_back(std::make_unique<InputProbe>(p, 200, 18));
        root.add(inputs.back().get());
        return inputs.back().get();
    }
    // Clicks dx to the right of the input's left edge, 9 pixels down, the middle of an 18-pixel
    // row.
    void clickAt(const ofxBaseGui* w, float dx) { click(w->getShape().x + dx, w->getShape().y + 9); }

    ofxGuiGroup root;
    std::vector<std::unique_ptr<InputProbe>> inputs;
};

} // namespace

TEST_F(TextInputTest, KeysEditTheCopyAndReturnCommits) {
    struct Case {
        std::vector<int> keys;
        std::string text;
        std::size_t cursor;
    };
    // Each case starts from "abc" with the cursor at 3. LEFT, LEFT, X moves to 1 and inserts,
    // giving "axbc" with the cursor at 2. BACKSPACE at 0 and DELETE at the end change nothing, and
    // F1, UP and TAB leave the text alone. In the seventh case, LEFT at 0 stays at 0, RIGHT twice
    // reaches 2, "-" gives "ab-c" at 3, and space gives "ab- c" at 4.
    const std::vector<Case> cases = {
        {{GLFW_KEY_X}, "abcx", 4},
        {{GLFW_KEY_LEFT, GLFW_KEY_LEFT, GLFW_KEY_X}, "axbc", 2},
        {{GLFW_KEY_HOME, GLFW_KEY_DELETE}, "bc", 0},
        {{GLFW_KEY_BACKSPACE}, "ab", 2},
        {{GLFW_KEY_HOME, GLFW_KEY_BACKSPACE}, "abc", 0},
        {{GLFW_KEY_END, GLFW_KEY_DELETE, GLFW_KEY_RIGHT}, "abc", 3},
        {{GLFW_KEY_HOME, GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_RIGHT, GLFW_KEY_MINUS, GLFW_KEY_SPACE},
         "ab- c",
         4},
        {{GLFW_KEY_F1, GLFW_KEY_UP, GLFW_KEY_TAB}, "abc", 3},
    };
    for (const Case& c : cases) {
        // A fresh parameter and input for each case; root.clear() at the end removes the input
        // from the group.
        ofParameter<std::string> name("Name", "abc");
        InputProbe* input = addInput(name);
        // Attached after the input is built, so only the commit counts.
        ChangeCounter<std::string> changes(name);
        clickAt(input, 190);
        ASSERT_TRUE(input->isEditing());
        EXPECT_EQ(input->getCursor(), 3u) << "a click right of the text puts the cursor at its end";
        for (int k : c.keys)
            typeKey(k);
        EXPECT_EQ(input->getEditText(), c.text);
        EXPECT_EQ(input->getCursor(), c.cursor);
        EXPECT_EQ(name.get(), "abc") << "nothing is written before Return";
        typeKey(GLFW_KEY_ENTER);
        EXPECT_FALSE(input->isEditing());
        EXPECT_EQ(name.get(), c.text);
        EXPECT_EQ(changes.count, 1) << "Return commits once, also unchanged text";
        root.clear();
    }
}

TEST_F(TextInputTest, RefusedEditsAskForNoRedraw) {
    ofParameter<std::string> name("Name", "abc");
    InputProbe* input = addInput(name);
    clickAt(input, 190);
    // A frame is drawn first, so the flag is read after a drawn state rather than straight after
    // the click.
    frame();
    typeKey(GLFW_KEY_DELETE); // at the end
    EXPECT_FALSE(input->redrawPending());
    typeKey(GLFW_KEY_HOME);
    typeKey(GLFW_KEY_BACKSPACE); // at 0
    EXPECT_FALSE(input->redrawPending());
    typeKey(GLFW_KEY_DELETE);
    // Delete at 0 removes a character, so only this edit asks for a redraw.
    EXPECT_TRUE(input->redrawPending());
}

TEST_F(TextInputTest, ClickPlacesTheCursor) {
    // Prefix "Name " is 5 characters: P = int(5 × 7.995) = 39; cursor = first i with
    // dx − P − 10 < int(i × 7.995), else the length.
    struct Case {
        float dx;
        std::size_t cursor;
    };
    // Traced with P = 39: dx 45 gives 45 − 49 = −4 < 0, so 0. dx 49 gives 0, which is not below
    // int(0) but below int(7.995) = 7, so 1. dx 69 gives 20 < 23, so 3. dx 95 gives 46 < int(6 ×
    // 7.995) = 47, so 6. dx 190 is past the text, so the length, 6.
    for (const Case c : {Case{45, 0}, Case{49, 1}, Case{69, 3}, Case{95, 6}, Case{190, 6}}) {
        ofParameter<std::string> name("Name", "abcdef");
        InputProbe* input = addInput(name);
        clickAt(input, c.dx);
        EXPECT_EQ(input->getCursor(), c.cursor) << "dx " << c.dx;
        // Return ends the edit before the next case's input is added.
        typeKey(GLFW_KEY_ENTER);
        root.clear();
    }
}

TEST_F(TextInputTest, PressOnAnotherInputCommitsTheEditingOne) {
    ofParameter<std::string> a("First", "one"), b("Second", "two");
    InputProbe* inA = addInput(a);
    InputProbe* inB = addInput(b);
    ChangeCounter<std::string> changesA(a), changesB(b);
    clickAt(inA, 190);
    typeKey(GLFW_KEY_X);
    frame();
    // One press on B commits A's "onex" once and starts editing B, without committing B.
    clickAt(inB, 190);
    EXPECT_EQ(a.get(), "onex");
    EXPECT_EQ(changesA.count, 1);
    EXPECT_FALSE(inA->isEditing());
    EXPECT_TRUE(inB->isEditing());
    EXPECT_EQ(changesB.count, 0);

    // A press anywhere else leaves the field editing.
    click(700, 500);
    EXPECT_TRUE(inB->isEditing());
}

// The cursor is measured on the value before the other input's commit shortens it.
TEST_F(TextInputTest, PressAfterACommitThatShortensTheValueKeepsTheCursorInTheText) {
    ofParameter<std::string> shared("Name", "abcdef");
    InputProbe* a = addInput(shared);
    InputProbe* b = addInput(shared);
    // Both inputs edit the same parameter. After five backspaces B's copy is "a", and the press on
    // A commits it, so A starts from "a" with its cursor at 1 instead of past the old six
    // characters.
    clickAt(b, 190);
    for (int i = 0; i < 5; ++i)
        typeKey(GLFW_KEY_BACKSPACE);
    ASSERT_EQ(b->getEditText(), "a");

    clickAt(a, 190);
    EXPECT_EQ(shared.get(), "a");
    ASSERT_TRUE(a->isEditing());
    EXPECT_EQ(a->getEditText(), "a");
    EXPECT_EQ(a->getCursor(), 1u);
    typeKey(GLFW_KEY_X);
    EXPECT_EQ(a->getEditText(), "ax");
}

TEST_F(TextInputTest, ReadOnlyInputConsumesThePressWithoutEditing) {
    ofParameter<std::string> hot("(tab)", "next homography");
    // The two rows differ only in this flag; a non-serialisable value is shown read-only.
    hot.setSerializable(false);
    ofParameter<std::string> editable("(tab)", "next homography");
    InputProbe* readOnly = addInput(hot);
    InputProbe* field = addInput(editable);
    AppCounter<ofMouseEventArgs> app(window->events().mousePressed);
    clickAt(readOnly, 100);
    EXPECT_FALSE(readOnly->isEditing());
    EXPECT_EQ(app.count(), 0) << "the press is used";

    // The field behind the name: the read-only row shows its fill colour there, the other
    // its input box in the background colour.
    frame();
    // 150 pixels into the box, past the name, in the field of both rows.
    const int x = int(readOnly->box().x + 150);
    EXPECT_EQ(pixel(x, int(readOnly->getShape().y + 2)), readOnly->getFillColor());
    EXPECT_EQ(pixel(x, int(field->getShape().y + 2)), field->getBackgroundColor());
    // "(tab) " is 6 characters: P = 47, d = int(47 − 3.5 + 4) = 47.
    EXPECT_FLOAT_EQ(readOnly->box().x, readOnly->getShape().x + 47);
}

TEST_F(TextInputTest, EmptyNameShowsTheValueAloneInAFullWidthBox) {
    ofParameter<std::string> bare("", "value");
    InputProbe* input = addInput(bare);
    // An empty name gives no prefix, so the field shows the value alone.
    EXPECT_EQ(input->getPrefix(), "");
    EXPECT_EQ(input->getDisplayText(), "value");
    frame();
    EXPECT_EQ(input->box(), input->getShape());
}

TEST_F(TextInputTest, TypedKeysReachTheAppToo) {
    ofParameter<std::string> name("Name", "");
    InputProbe* input = addInput(name);
    AppCounter<ofKeyEventArgs> app(window->events().keyPressed);
    clickAt(input, 190);
    // The key is applied to the field and also reaches the app's keyPressed listener, as 'o'.
    typeKey(GLFW_KEY_O);
    ASSERT_EQ(app.count(), 1);
    EXPECT_EQ(app.seen[0].key, 'o');
    EXPECT_EQ(input->getEditText(), "o");
}

TEST_F(TextInputTest, CursorBlinksInTheSecondHalfOfEveryHalfSecond) {
    ofParameter<std::string> name("Name", "ab");
    InputProbe* input = addInput(name);
    clickAt(input, 190);
    // Cursor after "Name ab": w = int(7 × 7.995) = 55, at x + 4 + 55 + 1, two pixels wide.
    const int cx = int(input->getShape().x + 4 + 55 + 1), cy = int(input->getShape().y + 9);
    // A frame drawn wholly inside one half of a period shows that half's state. Frames that
    // straddle a half are skipped; only a machine too loaded to draw one in 250 ms takes the
    // whole bound.
    int on = 0, off = 0;
    // The loop stops after three frames of each state, or after 30 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((on < 3 || off < 3) && std::chrono::steady_clock::now() < until) {
        const uint64_t t0 = ofGetElapsedTimeMillis();
        frame();
        const uint64_t t1 = ofGetElapsedTimeMillis();
        // Skips frames that cross a 250 ms boundary, and a frame that starts exactly at 250 ms
        // into the period. For example, t0 = 600 is 100 ms into the period and expects the cursor
        // off, while t0 = 870 is 370 ms in and expects it lit.
        if (t0 / 250 != t1 / 250 || t0 % 500 == 250) continue;
        const bool lit = pixel(cx, cy) == ofColor(255);
        EXPECT_EQ(lit, t0 % 500 > 250) << "at " << t0 % 500 << " ms of the period";
        ++(lit ? on : off);
    }
    EXPECT_GE(on, 3);
    EXPECT_GE(off, 3);
}

TEST_F(TextInputTest, DestroyedInputLeavesTheWindowAndTheRegistry) {
    ofParameter<std::string> name("Name", "abc");
    // Taken before the input exists; building it adds exactly one key listener to the window.
    const std::size_t keyListeners = window->events().keyPressed.size();
    InputProbe* input = addInput(name);
    EXPECT_EQ(window->events().keyPressed.size(), keyListeners + 1);
    // instances holds each live input.
    EXPECT_EQ(ofxQZTextInput::instances.count(input), 1u);
    // The input is still editing when it is destroyed.
    clickAt(input, 190);
    root.clear();
    inputs.clear();
    EXPECT_EQ(window->events().keyPressed.size(), keyListeners);
    EXPECT_EQ(ofxQZTextInput::instances.count(input), 0u);
    EXPECT_EQ(name.getNumListeners(), 0u);
    // A key after destruction reaches no listener of the destroyed input.
    typeKey(GLFW_KEY_X);
}

TEST_F(TextInputTest, KeyListenerLeavesTheWindowItWasRegisteredOn) {
    std::shared_ptr<ofAppGLFWWindow> other = openOtherWindow();
    ASSERT_TRUE(other);
    ofParameter<std::string> name("Name", "abc");
    const std::size_t here = window->events().keyPressed.size(), there = other->events().keyPressed.size();
    // Built while window is current and not added to root; its key listener goes onto window.
    auto input = std::make_unique<ofxQZTextInput>(name, 200, 18);
    EXPECT_EQ(window->events().keyPressed.size(), here + 1);

    // Another window is current when the input goes.
    ofGetMainLoop()->setCurrentWindow(other);
    input.reset();
    ofGetMainLoop()->setCurrentWindow(window);
    // The listener leaves window even though other was current at destruction, and other's count
    // is untouched.
    EXPECT_EQ(window->events().keyPressed.size(), here);
    EXPECT_EQ(other->events().keyPressed.size(), there);
    other->close();
}
