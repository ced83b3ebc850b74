/*
 * Turns window callbacks into event dispatches and keeps the input state that is queried between
 * frames. The key and mouse notify methods build an argument object and route it through
 * notifyKeyEvent or notifyMouseEvent. Those update the pressed-key set, the pressed-button set and
 * the pointer position before notifying, so a listener already sees the new state. getKeyPressed
 * and getMousePressed only read those sets, which change even while an event is disabled.
 */
#include "ofEvents.h"

namespace {

//! Whether `code` is a modifier's combined code (OF_KEY_SHIFT, not OF_KEY_LEFT_SHIFT).
bool isCombinedModifier(int code) {
    // Combined codes are 0x300, 0x500, 0x900 and 0x1100; the left and right side codes are these
    // plus 1 and plus 2.
    return code == OF_KEY_CONTROL || code == OF_KEY_ALT || code == OF_KEY_SHIFT || code == OF_KEY_SUPER;
}

void raise(ofEvent<ofEventArgs>& event) {
    // Each lifecycle event gets fresh default arguments; nothing reads them back after the
    // listeners ran.
    ofEventArgs args;
    event.notify(args);
}

} // namespace

void ofCoreEvents::notifySetup() {
    raise(setup);
}

void ofCoreEvents::notifyUpdate() {
    raise(update);
}

void ofCoreEvents::notifyDraw() {
    raise(draw);
}

void ofCoreEvents::notifyExit() {
    raise(exit);
}

void ofCoreEvents::notifyKeyEvent(ofKeyEventArgs& args) {
    // Any type other than Pressed is handled as a release.
    if (args.type == ofKeyEventArgs::Pressed) {
        pressedKeys.insert(args.key);
        keyPressed.notify(args);
    } else {
        pressedKeys.erase(args.key);
        keyReleased.notify(args);
    }
}

void ofCoreEvents::notifyKeyPressed(int key, int keycode, int scancode, unsigned int codepoint) {
    ofKeyEventArgs args(ofKeyEventArgs::Pressed, key, keycode, scancode, codepoint);
    notifyKeyEvent(args);
}

void ofCoreEvents::notifyKeyReleased(int key, int keycode, int scancode, unsigned int codepoint) {
    ofKeyEventArgs args(ofKeyEventArgs::Released, key, keycode, scancode, codepoint);
    notifyKeyEvent(args);
}

void ofCoreEvents::movePointer(float x, float y) {
    previousMouseX = mouseX;
    // The old position is kept so listeners can work out the movement; only press, release, drag
    // and move reach here, so scroll, enter and exit leave both positions unchanged.
    previousMouseY = mouseY;
    mouseX = x;
    mouseY = y;
}

void ofCoreEvents::notifyMouseEvent(ofMouseEventArgs& args) {
    switch (args.type) {
    case ofMouseEventArgs::Pressed:
        movePointer(args.x, args.y);
        pressedButtons.insert(args.button);
        mousePressed.notify(args);
        break;
    case ofMouseEventArgs::Released:
        movePointer(args.x, args.y);
        pressedButtons.erase(args.button);
        mouseReleased.notify(args);
        break;
    case ofMouseEventArgs::Dragged:
        movePointer(args.x, args.y);
        mouseDragged.notify(args);
        break;
    case ofMouseEventArgs::Moved:
        movePointer(args.x, args.y);
        mouseMoved.notify(args);
        break;
    case ofMouseEventArgs::Scrolled:
        mouseScrolled.notify(args);
        break;
    case ofMouseEventArgs::Entered:
        mouseEntered.notify(args);
        break;
    case ofMouseEventArgs::Exited:
        mouseExited.notify(args);
        break;
    }
}

void ofCoreEvents::notifyMousePressed(float x, float y, int button) {
    ofMouseEventArgs args(ofMouseEventArgs::Pressed, x, y, button);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyMouseReleased(float x, float y, int button) {
    ofMouseEventArgs args(ofMouseEventArgs::Released, x, y, button);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyMouseDragged(float x, float y, int button) {
    ofMouseEventArgs args(ofMouseEventArgs::Dragged, x, y, button);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyMouseMoved(float x, float y) {
    ofMouseEventArgs args(ofMouseEventArgs::Moved, x, y);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyMouseScrolled(float x, float y, float scrollX, float scrollY) {
    // Scrolls carry no button, so the button slot gets 0 before the two scroll amounts.
    ofMouseEventArgs args(ofMouseEventArgs::Scrolled, x, y, 0, scrollX, scrollY);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyMouseEntered(float x, float y) {
    ofMouseEventArgs args(ofMouseEventArgs::Entered, x, y);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyMouseExited(float x, float y) {
    ofMouseEventArgs args(ofMouseEventArgs::Exited, x, y);
    notifyMouseEvent(args);
}

void ofCoreEvents::notifyWindowResized(int width, int height) {
    ofResizeEventArgs args(width, height);
    windowResized.notify(args);
}

// Taken by value so notify has a modifiable object to hand listeners by reference.
void ofCoreEvents::notifyDragEvent(ofDragInfo info) {
    fileDragEvent.notify(info);
}

bool ofCoreEvents::getKeyPressed(int key) const {
    // -1 asks whether any key at all is down.
    if (key == -1) return !pressedKeys.empty();
    if (isCombinedModifier(key)) {
        // E.g. OF_KEY_SHIFT (0x900) is true when 0x900, 0x901 (left) or 0x902 (right) is held; a
        // side code asks for that side alone.
        return pressedKeys.count(key) || pressedKeys.count(key + 1) || pressedKeys.count(key + 2);
    }
    return pressedKeys.count(key) > 0;
}

bool ofCoreEvents::getMousePressed(int button) const {
    // -1 asks whether any button is down.
    if (button == -1) return !pressedButtons.empty();
    return pressedButtons.count(button) > 0;
}
