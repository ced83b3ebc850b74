#pragma once
// What a window is created with. Fields not set keep the kit's defaults.
#include <memory>
#include <string>

#include "ofVec2f.h"

class ofAppBaseWindow;

enum ofWindowMode {
    OF_WINDOW = 0,     //!< a normal window
    OF_FULLSCREEN = 1, //!< full-screen from the start
};

class ofWindowSettings {
public:
    virtual ~ofWindowSettings() = default;

    //! Places the window's top-left corner at `position` (desktop pixels) when it is created.
    void setPosition(const ofVec2f& p) {
        position = p;
        positionSet = true;
    }
    const ofVec2f& getPosition() const { return position; }
    bool isPositionSet() const { return positionSet; }

    int width = 1024; //!< client area width in pixels
    int height = 768; //!< client area height in pixels
    ofWindowMode windowMode = OF_WINDOW;
    std::string title; //!< window title

private:
    ofVec2f position;
    bool positionSet = false;
};

class ofGLWindowSettings : public ofWindowSettings {
public:
    //! The GL version asked for; 2.1 (the default) gives a compatibility context.
    void setGLVersion(int major, int minor) {
        glVersionMajor = major;
        glVersionMinor = minor;
    }

    int glVersionMajor = 2;
    int glVersionMinor = 1;
};

class ofGLFWWindowSettings : public ofGLWindowSettings {
public:
    int numSamples = 0; //!< multisampling of the back buffer (0: none)
    bool doubleBuffering = true;
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 0;
    bool multiMonitorFullScreen = false; //!< full-screen spans every monitor
    //! The contexts share objects (textures, shaders) with this window's. Every window of the
    //! kit shares with one hidden context anyway, so sharing always holds.
    std::shared_ptr<ofAppBaseWindow> shareContextWith;
    int monitor = 0;       //!< monitor index for OF_FULLSCREEN
    bool decorated = true; //!< title bar and border
    bool resizable = true;
    //! The window takes the keyboard focus when the loop first shows it.
    bool focusOnShow = true;
    //! The window whose place the input of this window is handled in: its keys, mouse, wheel,
    //! pointer crossings and file drops are raised on this window's events with that window
    //! (and its context and style) current. Empty: this window itself. A window that only shows
    //! (a projector output) names the window where commands run.
    std::shared_ptr<ofAppBaseWindow> commandWindow;
};
