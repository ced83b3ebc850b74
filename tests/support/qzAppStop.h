#pragma once
// Ends an application run inside a test or benchmark the way the program ends (every window
// closed, the loop run out, the app let go), then deletes every window's frame and empties the
// process-wide texture set, so that the next start in the same process is a fresh one.
#include <memory>

#include "ofAppRunner.h"
#include "qzFrame.h"
#include "testApp.h"

template <class Window> void qzStopApp(std::shared_ptr<testApp>& app, std::shared_ptr<Window>& window) {
    auto windows = ofGetMainLoop()->getWindows();
    for (auto& w : windows)
        w->close();
    ofRunMainLoop();
    app.reset();
    window.reset();
    auto& frames = qzFrame::getFrames();
    while (!frames.empty()) {
        qzFrame* frame = frames.begin()->second;
        frame->removeAll();
        frames.erase(frames.begin());
        delete frame;
    }
    inputTextures.clear();
}
