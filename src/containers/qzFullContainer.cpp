/*
 * Keeps a container covering its parent: the constructor subscribes to its own attached and
 * detached events, and while attached the parent's resized is forwarded to setSize. The destructor
 * drops every subscription, the parent's one only when still attached.
 */
#include "qzFullContainer.h"

namespace {
constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;
}

qzFullContainer::qzFullContainer() {
    ofAddListener(attached, this, &qzFullContainer::onAttached, kOrder);
    ofAddListener(detached, this, &qzFullContainer::onDetached, kOrder);
}

qzFullContainer::~qzFullContainer() {
    ofRemoveListener(attached, this, &qzFullContainer::onAttached, kOrder);
    ofRemoveListener(detached, this, &qzFullContainer::onDetached, kOrder);
    if (parent != nullptr) ofRemoveListener(parent->resized, this, &qzFullContainer::onParentResized, kOrder);
}

void qzFullContainer::setPosition(const ofVec2f&) {
    // Resets the transform to identity whatever is passed, so the position stays (0, 0).
    matrix.makeIdentityMatrix();
}

ofVec2f qzFullContainer::getSize() const {
    return parent != nullptr ? parent->getSize() : size;
}

void qzFullContainer::onAttached(ofEventArgs&) {
    ofAddListener(parent->resized, this, &qzFullContainer::onParentResized, kOrder);
}

void qzFullContainer::onDetached(ofEventArgs&) {
    // Relies on parent still being set when detached is raised.
    ofRemoveListener(parent->resized, this, &qzFullContainer::onParentResized, kOrder);
}

void qzFullContainer::onParentResized(qzResizedEventArgs& args) {
    setSize(args.size);
}
