#pragma once
// qzContainer: a rectangle on screen with a position relative to its parent, a size, a visible
// flag and an ordered list of children, drawn first to last (the last is on top and hit first).
// Local coordinates have their origin at the top-left corner; the container covers the local
// points 0 <= x < width, 0 <= y < height.
//
// Containers do not own their children: whoever creates one attaches it, detaches it and deletes
// it, detaching it before deleting it while its tree is still drawn or receives input (the
// destructor leaves its parent's list and its children's parent links alone).
//
// Mouse events come from the window's frame (qzFrame) and are raised on exactly one container,
// never passed on to its ancestors. Listeners of container events use priority 200.
// Everything runs on the thread that owns the GL context.
#include <cstddef>
#include <vector>

#include "ofEvents.h"
#include "ofMatrix4x4.h"
#include "ofVec2f.h"
#include "qzContainerEventArgs.h"

class ofFbo;
class qzGLState;

class qzContainer {
public:
    // A visible root with identity transform, size (0, 0) and no children.
    qzContainer();
    qzContainer(const qzContainer&) = delete;
    qzContainer& operator=(const qzContainer&) = delete;

    // Raises `destroyed` (the container is also the sender), then releases children and events.
    virtual ~qzContainer();
    // The transform becomes the translation by (x, y, 0); any earlier transform is discarded.
    virtual void setPosition(const ofVec2f& position);
    // Stores the size (the old one becomes the previous size) and raises `resized`, every time.
    virtual void setSize(const ofVec2f& size);
    // The stored size.
    virtual ofVec2f getSize() const;
    // Whether a local point lies in 0 <= x < width, 0 <= y < height (sizes from getSize).
    virtual bool hitTest(const ofVec2f& point) const;
    // Called right before the container is drawn; empty here.
    virtual void update();
    // Draws the container's own content in local coordinates; empty here.
    virtual void draw();
    // Draws the children into the current GL target inside a scope of its own, restoring the
    // matrix, matrix mode and current colour it found.
    virtual void render();
    // Asks the parent for a layer at `depth`; a root answers null.
    virtual ofFbo* getLayer(std::size_t depth);

    // Attaches `child` at `index` (below 0, or not below the count, appends). A child already in
    // this list is moved: it receives detached, then attached and resized. A child still in
    // another container's list is detached from it first.
    void addChild(qzContainer* child, int index = -1);
    // Detaches `child` when it is in this list (it receives detached first); else nothing.
    void removeChild(qzContainer* child);
    // Detaches every child, the last one first.
    void removeAll();
    // Moves this container to the end of its parent's list; raises nothing.
    void bringToFront();

    qzContainer* getParent() const { return parent; }             // null for a root
    std::vector<qzContainer*>& getChildren() { return children; } // the list itself
    void setVisible(bool value) { visible = value; }              // raises nothing
    bool isVisible() const { return visible; }
    void setPosition(float x, float y) { setPosition(ofVec2f(x, y)); } // the virtual one
    ofVec2f getPosition() const;                                       // translation of the transform
    ofVec2f getGlobalPosition() const; // summed positions up to and including the root
    ofVec2f getCenter() const;         // getPosition() + getSize() / 2, parent coordinates
    float getWidth() const { return getSize().x; }
    float getHeight() const { return getSize().y; }
    ofVec2f getPreviousSize() const { return previousSize; } // stored size before last setSize
    ofMatrix4x4 getMatrix() const { return matrix; }
    int getIndex() const { return index; } // position in the parent's list, 0 when detached
    std::size_t getDepth() const;          // number of ancestors
    std::size_t getSubtreeDepth() const;   // 1 + the deepest child's subtree depth
    // Whether `other` is this container or one of its descendants. Walks the whole subtree but
    // never looks at `other`, so it may be a container that was destroyed.
    bool contains(const qzContainer* other) const;
    // Whether this container is `root` or one of its descendants, by walking up the parents
    // (O(depth)); only for a container known to be alive.
    bool isWithin(const qzContainer* root) const;
    // The deepest visible container under a local point: this one when no child is hit, null
    // only when this one is invisible. This container itself is not hit-tested.
    qzContainer* findTarget(const ofVec2f& point);
    // Draws this container as its parent's render draws a child: nothing unless visible with
    // non-zero width and height; update; white; matrix saved; transform; content and children;
    // matrix restored.
    void drawWithTransform(qzGLState& scope);
    // Own content (colour white), then the children (render), in local coordinates.
    void drawWithChildren(qzGLState& scope);

    ofEvent<qzMouseEventArgs> pressed;       // a button went down over this container
    ofEvent<qzMouseEventArgs> released;      // the button went up after a press here
    ofEvent<qzMouseEventArgs> dragged;       // a drag after a press here
    ofEvent<qzMouseEventArgs> entered;       // became the deepest container under the pointer
    ofEvent<qzMouseEventArgs> moved;         // pointer moved while the deepest one here
    ofEvent<qzMouseEventArgs> exited;        // pointer left onto something not inside this
    ofEvent<qzMouseEventArgs> scrolled;      // wheel turned over this container
    ofEvent<qzResizedEventArgs> resized;     // setSize, every call
    ofEvent<qzContainerEventArgs> destroyed; // first step of destruction
    ofEvent<ofEventArgs> attached;           // entered a parent's list
    ofEvent<ofEventArgs> detached;           // about to leave a parent's list

protected:
    qzContainer* parent = nullptr;      // whose list holds this one; null when detached
    std::vector<qzContainer*> children; // drawing order; not owned
    int index = 0;                      // position in the parent's list; 0 when detached
    ofMatrix4x4 matrix;                 // transform relative to the parent (a translation)
    ofVec2f size;                       // stored size
    ofVec2f previousSize;               // stored size before the last setSize
    bool visible = true;                // hidden: neither drawn nor hit, nor its subtree

private:
    void renumberChildren(std::size_t from); // indices from `from` to the end
    // Where `child` is in the list (its index when that is right, else a search); -1 if absent.
    std::ptrdiff_t positionOf(const qzContainer* child) const;
    void drawContent(); // draw, then render
};
