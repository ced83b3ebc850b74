#pragma once
// qzFrame: the root container of one kit window. A process-wide registry gives every window one
// frame, made on the first request. The frame turns the window's mouse events into container
// events on the deepest visible container under the pointer, in that container's coordinates:
// the container that received the last press gets the drags and the release, and hover changes
// raise exited and entered. Window resizes become the frame's setSize, so full containers
// attached to it follow. drawTree draws the whole tree into the current GL target.
//
// The pressed and hovered containers receive an event only while they are still inside this
// frame's tree: one moved into another window's tree (or detached) gets nothing more from this
// window. A destroyed one is forgotten, and so is a hovered one whose move events took it out
// of the tree. Targets are watched for destruction, so that membership is checked by walking
// up their parents: routing costs the hit test plus O(depth), however large the tree.
#include <map>
#include <memory>

#include "ofAppBaseWindow.h"
#include "qzContainer.h"

class qzFrame : public qzContainer {
public:
    // The frame of `window`, made on the first request; an empty pointer stands for the main
    // loop's current window (null when there is none).
    static qzFrame* get(std::shared_ptr<ofAppBaseWindow> window = nullptr);
    // Drops the registry's entry for `window`; the frame lives on, holding its window, until
    // whoever dropped it deletes it.
    static void remove(const std::shared_ptr<ofAppBaseWindow>& window);
    // The registry: window to frame, made on first use. Its entries hold their windows.
    static std::map<std::shared_ptr<ofAppBaseWindow>, qzFrame*>& getFrames();

    // A frame for `window`, listening to its events.
    explicit qzFrame(std::shared_ptr<ofAppBaseWindow> window);
    // Stops listening to the window and the targets, and releases the window.
    ~qzFrame() override;

    // The window's size, whatever is stored (the stored size follows window resizes).
    ofVec2f getSize() const override;

    // Draws the frame and its tree into the current target with the model-view matrix
    // selected, clear colour (0, 0, 0, 0) and white; restores all of it afterwards. Clears
    // nothing.
    void drawTree();
    // Registers (or removes) the seven window listeners, priority 200.
    void addWindowListeners();
    void removeWindowListeners();

    qzContainer* getPressedTarget() const { return pressedTarget; } // null until a press
    qzContainer* getHoveredTarget() const { return hoveredTarget; } // null until a move
    std::shared_ptr<ofAppBaseWindow> getWindow() const { return window; }

private:
    void listenToWindow(bool on); // adds or removes the window listeners, in their order
    void onMousePressed(ofMouseEventArgs& e);
    void onMouseDragged(ofMouseEventArgs& e);
    void onMouseReleased(ofMouseEventArgs& e);
    void onMouseMoved(ofMouseEventArgs& e);
    void onMouseScrolled(ofMouseEventArgs& e);
    void onWindowResized(ofResizeEventArgs& e);
    void onFileDragged(ofDragInfo& e);
    void onPressedDestroyed(qzContainerEventArgs& e);
    void onHoveredDestroyed(qzContainerEventArgs& e);

    // The deepest visible container under the window point of `e`; null if the frame is hidden.
    qzContainer* targetOf(const ofMouseEventArgs& e);
    // Raises `event` of `target` with the record for `target`, unless it has left this tree.
    void raise(qzContainer* target, ofEvent<qzMouseEventArgs> qzContainer::*event, const ofMouseEventArgs& e,
               bool scroll = false);
    void watchPressed(qzContainer* target); // pressedTarget := target, watched
    void watchHovered(qzContainer* target); // hoveredTarget := target, watched

    qzContainer* pressedTarget = nullptr;    // received the last press; gets drags, release
    qzContainer* hoveredTarget = nullptr;    // deepest container at the last pointer move
    std::shared_ptr<ofAppBaseWindow> window; // held for the frame's whole life
};
