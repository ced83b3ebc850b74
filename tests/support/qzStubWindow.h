#pragma once
// A window that is no window: it reports the position and size a test sets and ignores every
// request. Tests override the requests they want to see.
#include <string>

#include "ofAppBaseWindow.h"

namespace qztest {

class StubWindow : public ofAppBaseWindow {
public:
    ofCoreEvents& events() override { return coreEvents; }
    ofVec2f getWindowSize() override { return size; }
    ofVec2f getWindowPosition() override { return position; }
    int getWidth() override { return static_cast<int>(size.x); }
    int getHeight() override { return static_cast<int>(size.y); }
    void setWindowPosition(int, int) override {}
    void setWindowShape(int, int) override {}
    void setWindowTitle(const std::string&) override {}
    void setFullscreen(bool) override {}
    bool isFullscreen() override { return false; }
    void setMultiDisplayFullscreen(bool) override {}
    void showCursor() override {}
    void hideCursor() override {}
    void setVerticalSync(bool) override {}
    void setWindowShouldClose() override {}
    bool isClosed() override { return false; }
    void makeCurrent() override {}

    ofCoreEvents coreEvents;
    ofVec2f position; //!< what getWindowPosition reports
    ofVec2f size;     //!< what getWindowSize, getWidth and getHeight report
};

} // namespace qztest
