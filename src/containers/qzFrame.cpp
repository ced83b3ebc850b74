#include "qzFrame.h"

#include <GL/glew.h>

#include <cstdio>

#include "ofAppRunner.h"
#include "ofMainLoop.h"
#include "qzListen.h"
#include "qzglstate.h"

namespace {
constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;
}

qzFrame* qzFrame::get(std::shared_ptr<ofAppBaseWindow> window) {
    if (!window && ofGetMainLoop()) window = ofGetMainLoop()->getCurrentWindow();
    if (!window) return nullptr; // no window to listen to
    std::map<std::shared_ptr<ofAppBaseWindow>, qzFrame*>& frames = getFrames();
    auto it = frames.find(window);
    if (it != frames.end()) return it->second;
    qzFrame* frame = new qzFrame(window);
    frames.emplace(window, frame);
    return frame;
}

void qzFrame::remove(const std::shared_ptr<ofAppBaseWindow>& window) {
    getFrames().erase(window);
}

std::map<std::shared_ptr<ofAppBaseWindow>, qzFrame*>& qzFrame::getFrames() {
    static std::map<std::shared_ptr<ofAppBaseWindow>, qzFrame*> frames;
    return frames;
}

qzFrame::qzFrame(std::shared_ptr<ofAppBaseWindow> w) : window(std::move(w)) {
    addWindowListeners();
}

qzFrame::~qzFrame() {
    removeWindowListeners();
    if (pressedTarget != nullptr) {
        ofRemoveListener(pressedTarget->destroyed, this, &qzFrame::onPressedDestroyed, kOrder);
    }
    if (hoveredTarget != nullptr) {
        ofRemoveListener(hoveredTarget->destroyed, this, &qzFrame::onHoveredDestroyed, kOrder);
    }
    pressedTarget = nullptr;
    hoveredTarget = nullptr;
    window.reset();
}

ofVec2f qzFrame::getSize() const {
    return window->getWindowSize();
}

void qzFrame::drawTree() {
    qzGLState scope;
    scope.push<qzGLAttributeTemplate<float, GL_COLOR_CLEAR_VALUE, 4>>();
    glClearColor(0, 0, 0, 0);
    scope.color(ofFloatColor(1, 1, 1, 1));
    scope.push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>();
    glMatrixMode(GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    drawWithTransform(scope);
}

void qzFrame::addWindowListeners() {
    listenToWindow(true);
}

void qzFrame::removeWindowListeners() {
    listenToWindow(false);
}

void qzFrame::listenToWindow(bool on) {
    ofCoreEvents& events = window->events();
    qzListen(on, events.mousePressed, this, &qzFrame::onMousePressed);
    qzListen(on, events.mouseDragged, this, &qzFrame::onMouseDragged);
    qzListen(on, events.mouseReleased, this, &qzFrame::onMouseReleased);
    qzListen(on, events.mouseMoved, this, &qzFrame::onMouseMoved);
    qzListen(on, events.mouseScrolled, this, &qzFrame::onMouseScrolled);
    qzListen(on, events.windowResized, this, &qzFrame::onWindowResized);
    qzListen(on, events.fileDragEvent, this, &qzFrame::onFileDragged);
}

qzContainer* qzFrame::targetOf(const ofMouseEventArgs& e) {
    return findTarget(ofVec2f(e.x, e.y) - getPosition());
}

void qzFrame::raise(qzContainer* target, ofEvent<qzMouseEventArgs> qzContainer::*event,
                    const ofMouseEventArgs& e, bool scroll) {
    // A target moved into another tree (or destroyed by an earlier listener after being
    // detached) gets nothing from this window.
    if (target == nullptr || !contains(target)) return;
    qzMouseEventArgs args;
    args.container = target;
    args.x = e.x;
    args.y = e.y;
    if (target->getParent() != nullptr) {
        const ofVec2f origin = target->getGlobalPosition();
        args.x -= origin.x;
        args.y -= origin.y;
    }
    args.button = e.button;
    if (scroll) {
        args.scrollX = e.scrollX;
        args.scrollY = e.scrollY;
    }
    ofNotifyEvent(target->*event, args, target);
}

void qzFrame::watchPressed(qzContainer* target) {
    if (pressedTarget != nullptr) {
        ofRemoveListener(pressedTarget->destroyed, this, &qzFrame::onPressedDestroyed, kOrder);
    }
    pressedTarget = target;
    if (target != nullptr) ofAddListener(target->destroyed, this, &qzFrame::onPressedDestroyed, kOrder);
}

void qzFrame::watchHovered(qzContainer* target) {
    if (hoveredTarget != nullptr) {
        ofRemoveListener(hoveredTarget->destroyed, this, &qzFrame::onHoveredDestroyed, kOrder);
    }
    hoveredTarget = target;
    if (target != nullptr) ofAddListener(target->destroyed, this, &qzFrame::onHoveredDestroyed, kOrder);
}

void qzFrame::onMousePressed(ofMouseEventArgs& e) {
    qzContainer* target = targetOf(e);
    if (target != pressedTarget) watchPressed(target);
    raise(target, &qzContainer::pressed, e);
}

void qzFrame::onMouseDragged(ofMouseEventArgs& e) {
    raise(pressedTarget, &qzContainer::dragged, e);
}

void qzFrame::onMouseReleased(ofMouseEventArgs& e) {
    raise(pressedTarget, &qzContainer::released, e);
}

void qzFrame::onMouseMoved(ofMouseEventArgs& e) {
    qzContainer* target = targetOf(e);
    if (target == nullptr) return; // the frame is hidden
    qzContainer* hovered = hoveredTarget;
    if (hovered != nullptr && hovered != target && !hovered->contains(target)) {
        raise(hovered, &qzContainer::exited, e);
    }
    if (hovered != target) raise(target, &qzContainer::entered, e);
    raise(target, &qzContainer::moved, e);
    // A listener may have taken the target out of the tree, or destroyed it: adopt it only
    // while it is still here.
    if (target != hoveredTarget && contains(target)) watchHovered(target);
}

void qzFrame::onMouseScrolled(ofMouseEventArgs& e) {
    raise(targetOf(e), &qzContainer::scrolled, e, true);
}

void qzFrame::onWindowResized(ofResizeEventArgs& e) {
    setSize(ofVec2f(static_cast<float>(e.width), static_cast<float>(e.height)));
}

void qzFrame::onFileDragged(ofDragInfo& e) {
    std::printf("drag_info.position = %d, %d\n", static_cast<int>(e.position.x),
                static_cast<int>(e.position.y));
}

void qzFrame::onPressedDestroyed(qzContainerEventArgs&) {
    if (pressedTarget != nullptr) watchPressed(nullptr);
}

void qzFrame::onHoveredDestroyed(qzContainerEventArgs&) {
    if (hoveredTarget != nullptr) watchHovered(nullptr);
}
