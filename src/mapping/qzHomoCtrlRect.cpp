/*
 * A handle brings itself to the front and records its grab point on a press. On a drag it moves so
 * that the grab point stays under the pointer, and every setPosition raises positionChanged.
 */
#include "qzHomoCtrlRect.h"

#include <GL/glew.h>

#include "ofGraphics.h"
#include "ofMath.h"
#include "ofUtils.h"
#include "qzglstate.h"

namespace {
constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;
}

qzHomoCtrlRect::qzHomoCtrlRect() {
    ofAddListener(pressed, this, &qzHomoCtrlRect::onPressed, kOrder);
    ofAddListener(dragged, this, &qzHomoCtrlRect::onDragged, kOrder);
}

qzHomoCtrlRect::~qzHomoCtrlRect() {
    ofRemoveListener(pressed, this, &qzHomoCtrlRect::onPressed, kOrder);
    ofRemoveListener(dragged, this, &qzHomoCtrlRect::onDragged, kOrder);
}

void qzHomoCtrlRect::setPosition(const ofVec2f& position) {
    qzContainer::setPosition(position);
    CtrlRectEventArgs args;
    args.ctrlRect = this;
    ofNotifyEvent(positionChanged, args, this);
}

void qzHomoCtrlRect::draw() {
    qzGLState scope;
    scope.push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>();
    glColor4f(outlineColor.r, outlineColor.g, outlineColor.b, 1.0f);
    ofPushStyle();
    ofNoFill();
    ofDrawRectangle(0.5f, 0.5f, getWidth() - 1, getHeight() - 1);
    ofPopStyle();
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    ofDrawBitmapString(ofToString(index), 5, 15, 0);
}

void qzHomoCtrlRect::onPressed(qzMouseEventArgs& args) {
    bringToFront();
    pressPoint = ofVec2f(args.x, args.y);
}

void qzHomoCtrlRect::onDragged(qzMouseEventArgs& args) {
    // The pointer is in the handle's own coordinates, so the offset from the grab point is the
    // move: grabbed at (5, 5) and dragged to (12, 9), it moves by (7, 4).
    ofVec2f p = getPosition() + ofVec2f(args.x, args.y) - pressPoint;
    if (parent != nullptr) {
        const float w = getWidth();
        const float h = getHeight();
        // Clamping the top-left corner to [-w/2, parentWidth - w/2] keeps the centre within the
        // parent; with w = 20 and a parent 800 wide, x stays in [-10, 790].
        p.x = ofClamp(p.x, -0.5f * w, parent->getWidth() - 0.5f * w);
        p.y = ofClamp(p.y, -0.5f * h, parent->getHeight() - 0.5f * h);
    }
    setPosition(p);
}
