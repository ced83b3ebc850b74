/*
 * Hosts a shared GUI panel as a full-frame container: it draws the panel, hit-tests against the
 * panel's shape and relays the seven mouse events it receives to the panel's matching handlers as
 * the kit's event records. The listeners are registered in the constructor and removed in the
 * destructor before the panel is dropped. setPanel detaches the panel from the window's own mouse
 * events, so input reaches it through forward rather than directly as well.
 */
#include "qzPanelUI.h"

#include <utility>

#include "qzListen.h"

qzPanelUI::qzPanelUI() {
    addMouseListeners();
}

qzPanelUI::~qzPanelUI() {
    removeMouseListeners();
    // The listeners are removed before the panel is released, so no forwarded event arrives while
    // the panel is going away.
    panel.reset();
}

void qzPanelUI::setPanel(std::shared_ptr<ofxQZPanel> p) {
    panel = std::move(p);
    if (panel) panel->unregisterMouseEvents();
}

bool qzPanelUI::hitTest(const ofVec2f& point) const {
    if (!panel) return false;
    const ofRectangle shape = panel->getShape();
    return point.x >= shape.x && point.y >= shape.y && point.x < shape.x + shape.width &&
           point.y < shape.y + shape.height;
}

void qzPanelUI::draw() {
    if (panel) panel->draw();
}

void qzPanelUI::addMouseListeners() {
    listen(true);
}

void qzPanelUI::removeMouseListeners() {
    listen(false);
}

void qzPanelUI::listen(bool on) {
    // The same seven calls serve both registration and removal, so adding and removing stay
    // matched pair for pair.
    qzListen(on, pressed, this, &qzPanelUI::onMousePressed);
    qzListen(on, moved, this, &qzPanelUI::onMouseMoved);
    qzListen(on, released, this, &qzPanelUI::onMouseReleased);
    qzListen(on, dragged, this, &qzPanelUI::onMouseDragged);
    qzListen(on, scrolled, this, &qzPanelUI::onMouseScrolled);
    qzListen(on, entered, this, &qzPanelUI::onMouseEntered);
    qzListen(on, exited, this, &qzPanelUI::onMouseExited);
}

void qzPanelUI::forward(const qzMouseEventArgs& args, ofMouseEventArgs::Type type, Handler handler) {
    if (!panel) return;
    const bool scroll = type == ofMouseEventArgs::Scrolled;
    // Scroll offsets are passed only for Scrolled; every other type gets 0, whatever args holds.
    ofMouseEventArgs e(type, args.x, args.y, args.button, scroll ? args.scrollX : 0.0f,
                       scroll ? args.scrollY : 0.0f);
    ((*panel).*handler)(e); // whether the panel used it does not matter here
}

void qzPanelUI::onMousePressed(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Pressed, &ofxBaseGui::mousePressed);
}
void qzPanelUI::onMouseMoved(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Moved, &ofxBaseGui::mouseMoved);
}
void qzPanelUI::onMouseReleased(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Released, &ofxBaseGui::mouseReleased);
}
void qzPanelUI::onMouseDragged(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Dragged, &ofxBaseGui::mouseDragged);
}
void qzPanelUI::onMouseScrolled(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Scrolled, &ofxBaseGui::mouseScrolled);
}
void qzPanelUI::onMouseEntered(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Entered, &ofxBaseGui::mouseEntered);
}
void qzPanelUI::onMouseExited(qzMouseEventArgs& a) {
    forward(a, ofMouseEventArgs::Exited, &ofxBaseGui::mouseExited);
}
