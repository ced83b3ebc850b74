#pragma once
// A window of the kit: its events, position, shape and modes. The free functions of
// ofAppRunner.h address the main loop's current window through this interface.
#include <string>

#include "ofEvents.h"
#include "ofVec2f.h"

class ofAppBaseWindow {
public:
    //! Largest width or height a window is given (the GL viewport's limit, within what X
    //! accepts); larger requests are clamped to it, positions to X's -32768..32767.
    static constexpr int MAX_WINDOW_SIZE = 16384;

    virtual ~ofAppBaseWindow() = default;

    //! The window's own events (setup, update, draw, exit, input, resize, file drops). They
    //! stay valid after the window has closed, so listeners can still be removed.
    virtual ofCoreEvents& events() = 0;
    //! Client area size in pixels (mouse coordinates); (0, 0) once closed.
    virtual ofVec2f getWindowSize() = 0;
    //! Top-left corner of the client area in desktop pixels.
    virtual ofVec2f getWindowPosition() = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual void setWindowPosition(int x, int y) = 0;
    virtual void setWindowShape(int width, int height) = 0;
    virtual void setWindowTitle(const std::string& title) = 0;
    //! Enters or leaves full-screen (see the window's multi-display setting).
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() = 0;
    //! Whether the next setFullscreen(true) spans every monitor instead of the one under the
    //! window.
    virtual void setMultiDisplayFullscreen(bool multi) = 0;
    virtual void showCursor() = 0;
    virtual void hideCursor() = 0;
    //! Swap interval 1 (on) or 0 for this window.
    virtual void setVerticalSync(bool sync) = 0;
    //! Asks the window to close; the main loop closes it on its next pass.
    virtual void setWindowShouldClose() = 0;
    //! Whether the window has closed (its object lives on).
    virtual bool isClosed() = 0;
    //! Makes the window's context (and kit drawing state) current.
    virtual void makeCurrent() = 0;
};
