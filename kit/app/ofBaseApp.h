#pragma once
// The application base. ofRunApp binds it to its window's events at OF_EVENT_ORDER_APP, so it
// runs after listeners at OF_EVENT_ORDER_BEFORE_APP and before those at OF_EVENT_ORDER_AFTER_APP.
// Each event form forwards to the simple form (keyPressed(ofKeyEventArgs&) to keyPressed(int)
// with the key code), so an app overrides whichever it likes.
#include "ofEvents.h"

class ofBaseApp {
public:
    virtual ~ofBaseApp() = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}
    virtual void windowResized(int /*width*/, int /*height*/) {}
    virtual void keyPressed(int /*key*/) {}
    virtual void keyReleased(int /*key*/) {}
    virtual void mouseMoved(int /*x*/, int /*y*/) {}
    virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mouseScrolled(int /*x*/, int /*y*/, float /*scrollX*/, float /*scrollY*/) {}
    virtual void mouseEntered(int /*x*/, int /*y*/) {}
    virtual void mouseExited(int /*x*/, int /*y*/) {}
    virtual void dragEvent(ofDragInfo /*dragInfo*/) {}

    virtual void setup(ofEventArgs&) { setup(); }
    virtual void update(ofEventArgs&) { update(); }
    virtual void draw(ofEventArgs&) { draw(); }
    virtual void exit(ofEventArgs&) { exit(); }
    virtual void windowResized(ofResizeEventArgs& r) { windowResized(r.width, r.height); }
    virtual void keyPressed(ofKeyEventArgs& key) { keyPressed(key.key); }
    virtual void keyReleased(ofKeyEventArgs& key) { keyReleased(key.key); }
    virtual void mouseMoved(ofMouseEventArgs& m) {
        track(m);
        mouseMoved(mouseX, mouseY);
    }
    virtual void mouseDragged(ofMouseEventArgs& m) {
        track(m);
        mouseDragged(mouseX, mouseY, m.button);
    }
    virtual void mousePressed(ofMouseEventArgs& m) {
        track(m);
        mousePressed(mouseX, mouseY, m.button);
    }
    virtual void mouseReleased(ofMouseEventArgs& m) {
        track(m);
        mouseReleased(mouseX, mouseY, m.button);
    }
    virtual void mouseScrolled(ofMouseEventArgs& m) {
        mouseScrolled(static_cast<int>(m.x), static_cast<int>(m.y), m.scrollX, m.scrollY);
    }
    virtual void mouseEntered(ofMouseEventArgs& m) {
        mouseEntered(static_cast<int>(m.x), static_cast<int>(m.y));
    }
    virtual void mouseExited(ofMouseEventArgs& m) {
        mouseExited(static_cast<int>(m.x), static_cast<int>(m.y));
    }
    virtual void dragged(ofDragInfo& info) { dragEvent(info); }

    //! The pointer at the last move, drag, press or release in the app's window.
    int mouseX = 0;
    int mouseY = 0;

private:
    void track(const ofMouseEventArgs& m) {
        mouseX = static_cast<int>(m.x);
        mouseY = static_cast<int>(m.y);
    }
};
