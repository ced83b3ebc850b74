#include "qzFrame.h"

#include <GL/glew.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "ofAppRunner.h"
#include "ofMainLoop.h"
#include "qzListen.h"
#include "qzSaturate.h"
#include "qzglstate.h"

namespace {

constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;

// Forgets the container it watches when that is destroyed, so that the target of one pointer
// move can still be looked at (its parents walked) after its listeners ran.
class DestroyWatch {
public:
    explicit DestroyWatch(qzContainer* watched) : target(watched) {
        if (target != nullptr) ofAddListener(target->destroyed, this, &DestroyWatch::onDestroyed, kOrder);
    }
    ~DestroyWatch() {
        if (target != nullptr) ofRemoveListener(target->destroyed, this, &DestroyWatch::onDestroyed, kOrder);
    }
    DestroyWatch(const DestroyWatch&) = delete;
    DestroyWatch& operator=(const DestroyWatch&) = delete;

    qzContainer* get() const { return target; } // null once destroyed

private:
    void onDestroyed(qzContainerEventArgs&) { target = nullptr; }
    qzContainer* target;
};

// A drop coordinate as an int: NaN reads 0, the rest is clamped into the int range.
int dropCoordinate(float v) {
    return qzSaturatedInt(v);
}

} // namespace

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
    // A target moved into another tree (or detached) by an earlier listener gets nothing from
    // this window. Every caller passes a live target: one just found, or a watched one.
    if (target == nullptr || !target->isWithin(this)) return;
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
    raise(pressedTarget, &qzContainer::pressed, e);
}

void qzFrame::onMouseDragged(ofMouseEventArgs& e) {
    raise(pressedTarget, &qzContainer::dragged, e);
}

void qzFrame::onMouseReleased(ofMouseEventArgs& e) {
    raise(pressedTarget, &qzContainer::released, e);
}

void qzFrame::onMouseMoved(ofMouseEventArgs& e) {
    qzContainer* found = targetOf(e);
    if (found == nullptr) return; // the frame is hidden
    const DestroyWatch target(found);
    qzContainer* hovered = hoveredTarget;
    const bool leaving = hovered != nullptr && hovered != found && !found->isWithin(hovered);
    if (leaving) raise(hovered, &qzContainer::exited, e);
    if (hovered != found && target.get() != nullptr) raise(target.get(), &qzContainer::entered, e);
    if (target.get() != nullptr) raise(target.get(), &qzContainer::moved, e);
    // A listener may have taken the target out of the tree, or destroyed it: adopt it only
    // while it is still here. Otherwise nothing is hovered, unless the previous container was
    // neither left nor the target (the pointer went onto one of its descendants).
    qzContainer* arrived = target.get();
    if (arrived != nullptr && arrived->isWithin(this)) {
        if (arrived != hoveredTarget) watchHovered(arrived);
    } else if (hoveredTarget != nullptr && hoveredTarget == hovered && (leaving || hovered == found)) {
        watchHovered(nullptr);
    }
}

void qzFrame::onMouseScrolled(ofMouseEventArgs& e) {
    raise(targetOf(e), &qzContainer::scrolled, e, true);
}

void qzFrame::onWindowResized(ofResizeEventArgs& e) {
    setSize(ofVec2f(static_cast<float>(e.width), static_cast<float>(e.height)));
}

void qzFrame::onFileDragged(ofDragInfo& e) {
    std::printf("drag_info.position = %d, %d\n", dropCoordinate(e.position.x), dropCoordinate(e.position.y));
}

void qzFrame::onPressedDestroyed(qzContainerEventArgs&) {
    if (pressedTarget != nullptr) watchPressed(nullptr);
}

void qzFrame::onHoveredDestroyed(qzContainerEventArgs&) {
    if (hoveredTarget != nullptr) watchHovered(nullptr);
}
