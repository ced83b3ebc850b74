#pragma once
// Window event records and the per-window set of core events.
#include <set>
#include <string>
#include <vector>

#include "ofConstants.h"
#include "ofEvent.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

//! The record of events that carry no data.
class ofEventArgs {};

//! A key press or release.
class ofKeyEventArgs : public ofEventArgs {
public:
    enum Type { Pressed, Released };

    ofKeyEventArgs() = default;
    ofKeyEventArgs(Type type_, int key_, int keycode_ = -1, int scancode_ = -1, unsigned int codepoint_ = 0)
        : type(type_), key(key_), keycode(keycode_), scancode(scancode_), codepoint(codepoint_) {}

    Type type = Pressed;
    //! The kit's key code (see ofConstants.h).
    int key = 0;
    //! The window system's key code, -1 when unknown.
    int keycode = -1;
    //! The hardware scan code, -1 when unknown.
    int scancode = -1;
    //! The Unicode character typed, 0 for none.
    unsigned int codepoint = 0;
};

//! A mouse event; the vector part is the pointer in window pixels.
class ofMouseEventArgs : public ofEventArgs, public ofVec2f {
public:
    enum Type { Pressed = 0, Moved = 1, Released = 2, Dragged = 3, Scrolled = 4, Entered = 5, Exited = 6 };

    ofMouseEventArgs() = default;
    ofMouseEventArgs(Type type_, float x_, float y_, int button_ = 0, float scrollX_ = 0.0f,
                     float scrollY_ = 0.0f)
        : ofVec2f(x_, y_), type(type_), button(button_), scrollX(scrollX_), scrollY(scrollY_) {}

    Type type = Pressed;
    //! The button of a press, drag or release (OF_MOUSE_BUTTON_*).
    int button = 0;
    //! Wheel amounts of a scroll, 0 otherwise.
    float scrollX = 0.0f;
    float scrollY = 0.0f;
};

//! A window's new size in pixels.
class ofResizeEventArgs : public ofEventArgs {
public:
    ofResizeEventArgs() = default;
    ofResizeEventArgs(int width_, int height_) : width(width_), height(height_) {}

    int width = 0;
    int height = 0;
};

//! Files dropped on a window and the drop position in window pixels.
class ofDragInfo {
public:
    std::vector<std::string> files;
    ofPoint position;
};

//! The events of one window. The window raises them through the notify functions,
//! which also keep the key, button and pointer state that the getters report.
class ofCoreEvents {
public:
    ofEvent<ofEventArgs> setup;
    ofEvent<ofEventArgs> update;
    ofEvent<ofEventArgs> draw;
    ofEvent<ofEventArgs> exit;
    ofEvent<ofKeyEventArgs> keyPressed;
    ofEvent<ofKeyEventArgs> keyReleased;
    ofEvent<ofMouseEventArgs> mousePressed;
    ofEvent<ofMouseEventArgs> mouseReleased;
    ofEvent<ofMouseEventArgs> mouseDragged;
    ofEvent<ofMouseEventArgs> mouseMoved;
    ofEvent<ofMouseEventArgs> mouseScrolled;
    ofEvent<ofMouseEventArgs> mouseEntered;
    ofEvent<ofMouseEventArgs> mouseExited;
    ofEvent<ofResizeEventArgs> windowResized;
    ofEvent<ofDragInfo> fileDragEvent;

    void notifySetup();
    void notifyUpdate();
    void notifyDraw();
    void notifyExit();

    //! Records the key as held (or no longer held), then raises keyPressed or keyReleased.
    void notifyKeyEvent(ofKeyEventArgs& args);
    void notifyKeyPressed(int key, int keycode = -1, int scancode = -1, unsigned int codepoint = 0);
    void notifyKeyReleased(int key, int keycode = -1, int scancode = -1, unsigned int codepoint = 0);

    //! Raises the mouse event named by args.type, after updating the pointer and button state.
    void notifyMouseEvent(ofMouseEventArgs& args);
    void notifyMousePressed(float x, float y, int button);
    void notifyMouseReleased(float x, float y, int button);
    void notifyMouseDragged(float x, float y, int button);
    void notifyMouseMoved(float x, float y);
    void notifyMouseScrolled(float x, float y, float scrollX, float scrollY);
    void notifyMouseEntered(float x, float y);
    void notifyMouseExited(float x, float y);

    void notifyWindowResized(int width, int height);
    void notifyDragEvent(ofDragInfo info);

    //! Whether `key` is held; -1 asks for any key. A modifier's combined code
    //! (OF_KEY_SHIFT, ...) is held while either of its sides is.
    bool getKeyPressed(int key = -1) const;
    //! Whether `button` is held; -1 asks for any button.
    bool getMousePressed(int button = -1) const;
    //! The pointer at the last mouse event, and at the one before.
    float getMouseX() const { return mouseX; }
    float getMouseY() const { return mouseY; }
    float getPreviousMouseX() const { return previousMouseX; }
    float getPreviousMouseY() const { return previousMouseY; }

private:
    void movePointer(float x, float y);

    std::set<int> pressedKeys;
    std::set<int> pressedButtons;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    float previousMouseX = 0.0f;
    float previousMouseY = 0.0f;
};
