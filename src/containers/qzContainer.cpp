/*
 * Keeps a tree of rectangles where each child's parent link and index always match its slot in the
 * parent's list, raising detached, attached and resized around every move. Drawing walks each list
 * first to last inside one GL state scope per render call, and each child applies its translation
 * before drawing its own content and then its children. Hit testing walks each list last to first,
 * so the top child under a point wins. Layer requests climb the parent chain and a root answers
 * null.
 */
#include "qzContainer.h"

#include <GL/glew.h>

#include <algorithm>

#include "qzglstate.h"

qzContainer::qzContainer() = default;

// Listeners get the container as both argument and sender, but nothing is detached here: the
// parent's list and the children's parent links stay as they were.
qzContainer::~qzContainer() {
    qzContainerEventArgs args;
    args.container = this;
    ofNotifyEvent(destroyed, args, this);
}

void qzContainer::setPosition(const ofVec2f& position) {
    matrix.makeTranslationMatrix(position.x, position.y, 0);
}

// previousSize is saved before notifying, so resized listeners can compare it with the new size.
void qzContainer::setSize(const ofVec2f& newSize) {
    previousSize = size;
    size = newSize;
    qzResizedEventArgs args;
    args.container = this;
    args.size = newSize;
    ofNotifyEvent(resized, args, this);
}

ofVec2f qzContainer::getSize() const {
    return size;
}

// Half-open bounds: with size (100, 50), the point (99.9, 49) hits and (100, 0) misses.
bool qzContainer::hitTest(const ofVec2f& point) const {
    const ofVec2f s = getSize();
    return !(point.x < 0 || point.y < 0 || point.x >= s.x || point.y >= s.y);
}

void qzContainer::update() {}

void qzContainer::draw() {}

void qzContainer::render() {
    if (children.empty()) return; // an empty scope would change nothing
    qzGLState scope;
    // Listeners may change the list while a child draws: read it again at every step.
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->drawWithTransform(scope);
}

ofFbo* qzContainer::getLayer(std::size_t depth) {
    return parent != nullptr ? parent->getLayer(depth) : nullptr;
}

// Because a child already in this list is removed first, `at` is compared with the shorter list;
// with 3 children, moving one to at = 5 or at = -1 appends it at position 2.
void qzContainer::addChild(qzContainer* child, int at) {
    // A child leaves the list it is in first (this one too: it is moved), so that it has one
    // parent.
    if (child->parent != nullptr) child->parent->removeChild(child);
    const bool inside = at >= 0 && static_cast<std::size_t>(at) < children.size();
    const std::size_t position = inside ? static_cast<std::size_t>(at) : children.size();
    child->parent = this;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), child);
    renumberChildren(position);
    ofEventArgs args;
    ofNotifyEvent(child->attached, args, child);
    // Re-setting the same size raises resized, so listeners can fit the child to its new parent.
    child->setSize(child->getSize());
}

void qzContainer::removeChild(qzContainer* child) {
    if (child == nullptr || child->parent != this) return;
    ofEventArgs args;
    // Raised while the child is still in the list and still points at this parent.
    ofNotifyEvent(child->detached, args, child);
    // A detached listener may have changed the list: look the child up again.
    const std::ptrdiff_t at = positionOf(child);
    if (at >= 0) {
        children.erase(children.begin() + at);
        renumberChildren(static_cast<std::size_t>(at));
    }
    // Cleared even when a listener already took the child out of the list.
    child->parent = nullptr;
    child->index = 0;
}

void qzContainer::removeAll() {
    while (!children.empty())
        removeChild(children.back());
}

// Shifts the later siblings down by one and renumbers them: with [A, B, C] and A at index 0, the
// result is [B, C, A] with indices 0, 1, 2. This relies on `index` being correct.
void qzContainer::bringToFront() {
    if (parent == nullptr) return;
    std::vector<qzContainer*>& list = parent->children;
    const std::size_t n = list.size();
    for (std::size_t i = static_cast<std::size_t>(index); i + 1 < n; ++i) {
        list[i] = list[i + 1];
        list[i]->index = static_cast<int>(i);
    }
    list[n - 1] = this;
    index = static_cast<int>(n - 1);
}

ofVec2f qzContainer::getPosition() const {
    const ofVec3f t = matrix.getTranslation();
    return ofVec2f(t.x, t.y);
}

// Only the translations are summed, because setPosition is the only thing that sets the matrix.
ofVec2f qzContainer::getGlobalPosition() const {
    ofVec2f position = getPosition();
    for (const qzContainer* p = parent; p != nullptr; p = p->parent)
        position += p->getPosition();
    return position;
}

ofVec2f qzContainer::getCenter() const {
    return getPosition() + getSize() * 0.5f;
}

std::size_t qzContainer::getDepth() const {
    std::size_t depth = 0;
    for (const qzContainer* p = parent; p != nullptr; p = p->parent)
        ++depth;
    return depth;
}

// A leaf gives 1, a parent of leaves gives 2.
std::size_t qzContainer::getSubtreeDepth() const {
    std::size_t deepest = 0;
    for (const qzContainer* child : children)
        deepest = std::max(deepest, child->getSubtreeDepth());
    return deepest + 1;
}

bool qzContainer::isWithin(const qzContainer* root) const {
    for (const qzContainer* c = this; c != nullptr; c = c->parent) {
        if (c == root) return true;
    }
    return false;
}

bool qzContainer::contains(const qzContainer* other) const {
    if (other == this) return true;
    for (const qzContainer* child : children) {
        if (child->contains(other)) return true;
    }
    return false;
}

// A hidden child answers null, so the search goes on to the siblings below it instead of stopping
// there.
qzContainer* qzContainer::findTarget(const ofVec2f& point) {
    if (!visible) return nullptr;
    for (std::size_t i = children.size(); i-- > 0;) {
        qzContainer* child = children[i];
        // The child's local point is the parent's point minus the child's position, because the
        // transform is a pure translation.
        const ofVec2f local = point - child->getPosition();
        if (!child->hitTest(local)) continue;
        if (qzContainer* target = child->findTarget(local)) return target;
    }
    return this;
}

void qzContainer::drawWithTransform(qzGLState& scope) {
    const ofVec2f s = getSize();
    if (!visible || s.x == 0 || s.y == 0) return; // a NaN side counts as non-zero
    update();
    scope.color(ofFloatColor(1, 1, 1, 1));
    scope.push_matrix_pair(); // push_matrix(true), then push_matrix(false)
    glMultMatrixf(matrix.getPtr());
    drawContent(); // drawWithChildren, the colour being white already
    scope.pop_matrix();
}

void qzContainer::drawWithChildren(qzGLState& scope) {
    scope.color(ofFloatColor(1, 1, 1, 1));
    drawContent();
}

void qzContainer::drawContent() {
    draw();
    render();
}

void qzContainer::renumberChildren(std::size_t from) {
    for (std::size_t i = from; i < children.size(); ++i)
        children[i]->index = static_cast<int>(i);
}

// Tries the stored index first and falls back to a linear search when a listener has reordered the
// list.
std::ptrdiff_t qzContainer::positionOf(const qzContainer* child) const {
    const std::size_t i = static_cast<std::size_t>(child->index);
    if (child->index >= 0 && i < children.size() && children[i] == child) return child->index;
    const auto it = std::find(children.begin(), children.end(), child);
    return it == children.end() ? -1 : it - children.begin();
}
