// testApp: Monitor Mode. The monitors are measured once at set-up; update opens and closes the
// output window to match the renderer's "Monitor Mode"; draw shows the desktop preview; the
// main window's mouse events that the panel did not take are re-sent to the output window
// through the preview's inverse.
//
// The output window only shows. It names the main window as its command window, so the kit
// handles whatever is typed or clicked in it with the main window and its context current:
// the quads' buffers are made in the main context, wherever the keys were typed, and the
// renderer's window keys act on the main window, the one it was given at set-up. The
// renderer's own output buffer is made in the context that draws it (placeViews attaches it
// under that window's scope), and the kit releases a closing window's buffers while its context
// is still current, before its exit event: leaving Monitor Mode from there never reaches back
// into the closing window.
#include "testApp.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "ofAppGLFWWindow.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "qzFrame.h"
#include "qzglstate.h"
#include "qzListen.h"

#include <GLFW/glfw3.h> // after the kit's headers, which bring GLEW first

void testApp::measureMonitors() {
    monitorRects.clear();
    primaryMonitorIndex = 0;
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        if (monitors[i] == primary) primaryMonitorIndex = i;
        int x = 0, y = 0;
        glfwGetMonitorPos(monitors[i], &x, &y);
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        const int w = mode != nullptr ? mode->width : 0;
        const int h = mode != nullptr ? mode->height : 0;
        monitorRects.emplace_back(x, y, w, h);
    }
    desktopBounds = monitorBounds(true);
    outputBounds = monitorBounds(false);
}

ofRectangle testApp::monitorBounds(bool includePrimary) const {
    // Sums in 64 bits: an empty selection would otherwise overflow and give a nonsense box.
    long long minX = INT_MAX, minY = INT_MAX, maxX = -INT_MAX, maxY = -INT_MAX;
    bool any = false;
    for (int i = 0; i < static_cast<int>(monitorRects.size()); ++i) {
        if (!includePrimary && i == primaryMonitorIndex) continue;
        const ofRectangle& r = monitorRects[i];
        minX = std::min(minX, static_cast<long long>(r.x));
        minY = std::min(minY, static_cast<long long>(r.y));
        maxX = std::max(maxX, static_cast<long long>(r.x + r.width));
        maxY = std::max(maxY, static_cast<long long>(r.y + r.height));
        any = true;
    }
    if (!any) return ofRectangle(0, 0, 0, 0);
    return ofRectangle(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX),
                       static_cast<float>(maxY - minY));
}

void testApp::updatePreviewMatrix(float width, float height) {
    const float dx = desktopBounds.x, dy = desktopBounds.y;
    const float dw = desktopBounds.width, dh = desktopBounds.height;
    const float s = std::min(height / (dh + 50), width / (dw + 50));
    previewMatrix.makeIdentityMatrix();
    previewMatrix.translate(25 - ((dw + 50) * 0.5f + dx), 25 - ((dh + 50) * 0.5f + dy), 0);
    previewMatrix.scale(s, s, 1);
    previewMatrix.translate(width * 0.5f, height * 0.5f, 0);
}

ofMouseEventArgs testApp::mapToOutput(const ofMouseEventArgs& args) const {
    ofMouseEventArgs mapped = args;
    const ofVec3f desktop = ofVec3f(args.x, args.y, 0) * previewMatrix.getInverse();
    mapped.x = desktop.x - outputBounds.x;
    mapped.y = desktop.y - outputBounds.y;
    return mapped;
}

void testApp::onContainerResized(qzResizedEventArgs& args) {
    updatePreviewMatrix(args.size.x, args.size.y);
}

void testApp::onMainWindowExit(ofEventArgs&) {
    // The program ends: the output window goes with the main one, the renderer stays detached.
    if (outputWindow) dropOutputWindow();
}

void testApp::onOutputWindowExit(ofEventArgs&) {
    // Closed from outside (a window manager, the X server): leave Monitor Mode at once.
    if (!outputWindow) return;
    renderer->monitorMode.set(false);
    closeOutputWindow();
}

void testApp::onOutputWindowDraw(ofEventArgs&) {
    ofSetColor(255);
    if (!renderer->planFrame().coversViewport) ofClear(0, 0, 0, 255);
    qzFrame::get(outputWindow)->drawTree();
}

void testApp::refuseMonitorMode(const char* why) {
    std::printf("%s\n", why);
    renderer->monitorMode.set(false);
}

void testApp::placeViews() {
    renderer->setOutputRead(outputWindow != nullptr); // the preview shows the buffer every frame
    qzFrame* mainFrame = qzFrame::get(mainWindow);
    if (outputWindow) {
        {
            ofScopedWindow scope(mainWindow);
            mainFrame->removeAll();
            mainFrame->addChild(panelUI.get());
            panelUI->setVisible(true);
        }
        // Attaching resizes the renderer, which makes its output buffer: in the output window's
        // context, which draws it (the kit deletes the old one in the main window's).
        ofScopedWindow scope(outputWindow);
        qzFrame* outputFrame = qzFrame::get(outputWindow);
        outputFrame->removeAll();
        outputFrame->addChild(renderer.get());
    } else {
        ofScopedWindow scope(mainWindow);
        mainFrame->removeAll();
        mainFrame->addChild(renderer.get());
        mainFrame->addChild(panelUI.get());
    }
}

void testApp::openOutputWindow() {
    // A single display has no place for the output window; a window GLFW cannot make neither.
    // Either way Monitor Mode is refused and the main window keeps the renderer.
    if (outputBounds.width < 1 || outputBounds.height < 1) {
        refuseMonitorMode("Monitor Mode needs a monitor besides the primary one");
        return;
    }
    ofGLFWWindowSettings settings;
    settings.width = static_cast<int>(outputBounds.width);
    settings.height = static_cast<int>(outputBounds.height);
    settings.setPosition(ofVec2f(outputBounds.x, outputBounds.y));
    settings.windowMode = OF_WINDOW;
    settings.shareContextWith = mainWindow;
    settings.multiMonitorFullScreen = false;
    settings.decorated = false;
    settings.resizable = false;
    settings.alphaBits = 0;
    settings.depthBits = 0;
    settings.numSamples = 0;
    settings.focusOnShow = false;        // the operator's keys stay with the main window
    settings.commandWindow = mainWindow; // what arrives in the output window is handled there
    std::shared_ptr<ofAppBaseWindow> window = ofCreateWindow(settings);
    if (!window) {
        refuseMonitorMode("Monitor Mode: the output window could not be opened");
        return;
    }
    outputWindow = window;
    {
        ofScopedWindow scope(outputWindow);
        ofSetBackgroundAuto(false); // its draw clears only what the renderer does not cover
    }
    listenOutputWindow(outputWindow, true);
    placeViews();
    listenForwarders(true);
}

void testApp::dropOutputWindow() {
    std::shared_ptr<ofAppBaseWindow> closing = std::move(outputWindow);
    listenOutputWindow(closing, false);
    listenForwarders(false);
    auto& frames = qzFrame::getFrames();
    auto entry = frames.find(closing);
    if (entry != frames.end()) {
        qzFrame* frame = entry->second;
        frame->removeAll();
        qzFrame::remove(closing);
        delete frame; // the last holder of the window object besides the loop
    }
    closing->setWindowShouldClose();
}

void testApp::closeOutputWindow() {
    dropOutputWindow();
    // Attaching resizes the renderer, which makes its output buffer anew in the main window's
    // context; the output window's one is released in its own.
    placeViews();
}

void testApp::drawPreview() {
    // Blending, colour and line width, GL's and the kit's style alike, come back at the end, so
    // what the main window draws next finds them as they were.
    qzGLState state;
    ofPushMatrix();
    ofMultMatrix(previewMatrix);
    state.style_blend(OF_BLENDMODE_DISABLED);
    ofSetColor(255);
    renderer->getTexture().draw(outputBounds.x, outputBounds.y);
    ofFill();
    ofSetColor(255, 92, 92);
    if (primaryMonitorIndex >= 0 && primaryMonitorIndex < static_cast<int>(monitorRects.size())) {
        ofDrawRectangle(monitorRects[primaryMonitorIndex]);
    }
    ofNoFill();
    ofSetLineWidth(3);
    ofSetColor(92, 255, 92);
    for (const ofRectangle& r : monitorRects)
        ofDrawRectangle(r);
    ofFill();
    ofSetLineWidth(1);
    ofPopMatrix();
    ofSetColor(255);
}

void testApp::listenOutputWindow(const std::shared_ptr<ofAppBaseWindow>& window, bool on) {
    using KeyMethod = void (ofBaseApp::*)(ofKeyEventArgs&);
    ofCoreEvents& events = window->events();
    qzListen(on, events.keyPressed, this, static_cast<KeyMethod>(&ofBaseApp::keyPressed));
    qzListen(on, events.draw, this, &testApp::onOutputWindowDraw);
    qzListen(on, events.exit, this, &testApp::onOutputWindowExit);
}

void testApp::listenForwarders(bool on) {
    ofCoreEvents& events = mainWindow->events();
    qzListen(on, events.mousePressed, this, &testApp::forwardMousePressed);
    qzListen(on, events.mouseReleased, this, &testApp::forwardMouseReleased);
    qzListen(on, events.mouseDragged, this, &testApp::forwardMouseDragged);
    qzListen(on, events.mouseScrolled, this, &testApp::forwardMouseScrolled);
    qzListen(on, events.mouseMoved, this, &testApp::forwardMouseMoved);
    qzListen(on, events.mouseExited, this, &testApp::forwardMouseExited);
    qzListen(on, events.mouseEntered, this, &testApp::forwardMouseEntered);
}

bool testApp::takenByPanel(const ofMouseEventArgs& args) const {
    // The main window's frame routed the event before the forwarders see it (both at 200,
    // the frame registered first): a press, drag or release went to the pressed container, a
    // move or a wheel turn to the one under the pointer. Entering and leaving are not routed.
    qzFrame* frame = qzFrame::get(mainWindow);
    switch (args.type) {
    case ofMouseEventArgs::Pressed:
    case ofMouseEventArgs::Dragged:
    case ofMouseEventArgs::Released:
        return panelUI->contains(frame->getPressedTarget());
    case ofMouseEventArgs::Moved:
    case ofMouseEventArgs::Scrolled:
        return panelUI->contains(frame->findTarget(ofVec2f(args.x, args.y) - frame->getPosition()));
    default:
        return false;
    }
}

namespace {

// Raises `event` of the output window's events with the mapped record, unless the panel took it:
// what the panel takes, it keeps.
void forward(const testApp& app, ofEvent<ofMouseEventArgs> ofCoreEvents::*event,
             const ofMouseEventArgs& args) {
    if (!app.outputWindow || app.takenByPanel(args)) return;
    ofMouseEventArgs mapped = app.mapToOutput(args);
    ofNotifyEvent(app.outputWindow->events().*event, mapped);
}

} // namespace

void testApp::forwardMousePressed(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mousePressed, a);
}
void testApp::forwardMouseReleased(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mouseReleased, a);
}
void testApp::forwardMouseDragged(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mouseDragged, a);
}
void testApp::forwardMouseScrolled(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mouseScrolled, a);
}
void testApp::forwardMouseMoved(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mouseMoved, a);
}
void testApp::forwardMouseExited(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mouseExited, a);
}
void testApp::forwardMouseEntered(ofMouseEventArgs& a) {
    forward(*this, &ofCoreEvents::mouseEntered, a);
}
