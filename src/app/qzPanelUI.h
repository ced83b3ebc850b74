#pragma once
// qzPanelUI: the container that hosts the GUI panel in a window's container tree. It covers its
// frame, draws the panel, claims exactly the points of the panel's shape and hands the mouse
// events the frame raises on it to the panel as the kit's mouse records. Attached last, it is
// drawn over the containers before it and hit before them; hidden, the panel is neither drawn
// nor reached. Its local coordinates are the frame's, i.e. the window's, which is what the
// panel's shape uses.
#include <memory>

#include "ofxQZPanel.h"
#include "qzFullContainer.h"

class qzPanelUI : public qzFullContainer {
public:
    // No panel yet; the forwarding listeners are registered.
    qzPanelUI();
    // Removes the forwarding listeners, then lets go of the panel.
    ~qzPanelUI() override;

    // Keeps `panel` and stops it listening to the window's mouse itself: from now on it gets
    // mouse input only through this host. Call after the panel's setup.
    void setPanel(std::shared_ptr<ofxQZPanel> panel);
    std::shared_ptr<ofxQZPanel> getPanel() const { return panel; }

    // Whether the point lies in the panel's shape (left and top edges in, right and bottom out);
    // false without a panel.
    bool hitTest(const ofVec2f& point) const override;
    // Draws the panel, if any.
    void draw() override;

    // Register or remove the seven forwarding listeners on this host's own mouse events.
    void addMouseListeners();
    void removeMouseListeners();

private:
    void onMousePressed(qzMouseEventArgs& args);
    void onMouseMoved(qzMouseEventArgs& args);
    void onMouseReleased(qzMouseEventArgs& args);
    void onMouseDragged(qzMouseEventArgs& args);
    void onMouseScrolled(qzMouseEventArgs& args);
    void onMouseEntered(qzMouseEventArgs& args);
    void onMouseExited(qzMouseEventArgs& args);
    // Adds (true) or removes every forwarding listener, in the same order.
    void listen(bool on);
    using Handler = bool (ofxBaseGui::*)(ofMouseEventArgs&);
    // Hands the panel the kit's record of `args` (scroll amounts only for a scroll); nothing
    // without a panel.
    void forward(const qzMouseEventArgs& args, ofMouseEventArgs::Type type, Handler handler);

    std::shared_ptr<ofxQZPanel> panel; // shared with the application; may be empty
};
