// qzHomoUI: handles, the flow from handle moves to the grid, selection, keyboard moves, splits
// and resizing. The mesh, drawing and hit testing are in qzHomoUIMesh.cpp.
#include "qzHomoUI.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;

bool hasZero(const ofVec2f& v) {
    return v.x == 0 || v.y == 0;
}

// Whether two destinations differ by more than the rounding of a re-placement (a handle put
// back on its own point yields centre / size, which may differ from the stored value in the
// last bits).
bool sameDestination(const ofVec2f& a, const ofVec2f& b) {
    const auto near = [](float p, float q) {
        return std::fabs(p - q) <= 1e-6f * std::max({1.0f, std::fabs(p), std::fabs(q)});
    };
    return near(a.x, b.x) && near(a.y, b.y);
}

} // namespace

struct qzHomoUI::HandleEventScope {
    explicit HandleEventScope(qzHomoUI& quad) : quad(quad) { ++quad.handleEventDepth; }
    ~HandleEventScope() { --quad.handleEventDepth; }
    HandleEventScope(const HandleEventScope&) = delete;
    HandleEventScope& operator=(const HandleEventScope&) = delete;
    qzHomoUI& quad;
};

// --- construction ---

qzHomoUI::qzHomoUI() {
    ofAddListener(resized, this, &qzHomoUI::onResized, kOrder);
    ofAddListener(pressed, this, &qzHomoUI::onPressed, kOrder);
    ofAddListener(dragged, this, &qzHomoUI::onDragged, kOrder);
    ofAddListener(released, this, &qzHomoUI::onReleased, kOrder);
}

qzHomoUI::~qzHomoUI() {
    clearCtrlRects();
    deleteRetiredCtrlRects();
    ofRemoveListener(resized, this, &qzHomoUI::onResized, kOrder);
    ofRemoveListener(pressed, this, &qzHomoUI::onPressed, kOrder);
    ofRemoveListener(dragged, this, &qzHomoUI::onDragged, kOrder);
    ofRemoveListener(released, this, &qzHomoUI::onReleased, kOrder);
}

void qzHomoUI::setSize(const ofVec2f& newSize) {
    qzContainer::setSize(newSize);
}

// --- model ---

void qzHomoUI::setGrid(qzHomoGrid newGrid) {
    grid = newGrid;
    seamless.setOverlap(grid.getOverlap());
    rebuildCtrlRects();
    meshEdit = qzNewPictureVersion();
}

long long qzHomoUI::pointsWithOverlap(const qzHomoOverlap& overlap) const {
    return qzHomoGrid::pointCount(grid.getRows(), grid.getCols(), overlap);
}

bool qzHomoUI::setOverlap(const qzHomoOverlap& overlap) {
    if (pointsWithOverlap(overlap) > qzMappingLimits::MAX_POINTS) return false;
    seamless.setOverlap(overlap);
    grid.update(overlap);
    if (grid.getNumPoints() != static_cast<int>(ctrlRects.size())) {
        rebuildCtrlRects();
    } else {
        for (int i = 0; i < grid.getNumPoints(); ++i)
            placeCtrlRect(i, grid.getPoint(i).second);
    }
    meshEdit = qzNewPictureVersion();
    return true;
}

void qzHomoUI::setTexture(qzHasTexture* texture) {
    seamless.setTexture(texture);
    setSelected(selected);
    meshEdit = qzNewPictureVersion();
}

void qzHomoUI::setTexSubdivision(int rows, int cols) {
    texRows = rows < 1 ? 1 : rows;
    texCols = cols < 1 ? 1 : cols;
}

void qzHomoUI::setCtrlPntRearrangedByHomo(bool value) {
    ctrlPntRearrangedByHomo = value;
    setCtrlRectsVisible(ctrlRectsVisible);
}

void qzHomoUI::setCtrlRectsVisible(bool value) {
    ctrlRectsVisible = value;
    if (!ctrlRects.empty()) removeAll();
    if (!value) return;
    for (std::size_t i = 0; i < ctrlRects.size(); ++i) {
        if (!ctrlPntRearrangedByHomo || grid.isCornerIndex(static_cast<int>(i))) addChild(ctrlRects[i]);
    }
}

void qzHomoUI::setSelected(bool value) {
    selected = value;
    for (std::size_t i = 0; i < ctrlRects.size(); ++i) {
        const bool active = value && static_cast<int>(i) == activeCtrlRect;
        ctrlRects[i]->outlineColor = active ? activeColor : value ? selectedColor : idleColor;
    }
    if (value) {
        bringToFront();
    } else {
        activeCtrlRect = -1;
    }
}

// --- per frame ---

void qzHomoUI::refresh() {
    if (handleEventDepth == 0) deleteRetiredCtrlRects();
    seamless.render();
    if (!homography.holds(cornerMove)) {
        updateFromCtrlRects();
        homography.made(cornerMove);
    }
    if (!mesh.holds(meshInputs())) buildMesh();
}

void qzHomoUI::updateFromCtrlRects() {
    // The corners' destinations were stored when their handles moved. Reading them back from
    // the handles' pixels would divide by today's size what was placed at an earlier one.
    grid.updateHomography();
    if (!cellsUsable() || !ctrlPntRearrangedByHomo) return;
    const ofMatrix4x4 h = grid.getHomography();
    for (int i = 0; i < grid.getNumPoints(); ++i) {
        if (grid.isCornerIndex(i)) continue;
        qzHomoGrid::Point& p = grid.getPoint(i);
        p.second = qzHomoGrid::projectPoint(p.first, h);
        placeCtrlRect(i, p.second);
    }
}

// --- handles ---

void qzHomoUI::addCtrlRect(ofVec2f centre) {
    qzHomoCtrlRect* handle = new qzHomoCtrlRect;
    handle->setPosition(centre.x - ctrlRectSize * 0.5f, centre.y - ctrlRectSize * 0.5f);
    handle->setSize(ofVec2f(ctrlRectSize, ctrlRectSize));
    handle->index = static_cast<int>(ctrlRects.size());
    if (grid.isCornerIndex(handle->index))
        ofAddListener(handle->positionChanged, this, &qzHomoUI::onCornerCtrlRectMoved, kOrder);
    ofAddListener(handle->positionChanged, this, &qzHomoUI::onCtrlRectMoved, kOrder);
    ofAddListener(handle->pressed, this, &qzHomoUI::onCtrlRectPressed, kOrder);
    if (ctrlRectsVisible) addChild(handle);
    ctrlRects.push_back(handle);
    handleMove = qzNewPictureVersion();
}

void qzHomoUI::clearCtrlRects() {
    removeAll();
    for (qzHomoCtrlRect* handle : ctrlRects) {
        ofRemoveListener(handle->positionChanged, this, &qzHomoUI::onCornerCtrlRectMoved, kOrder);
        ofRemoveListener(handle->positionChanged, this, &qzHomoUI::onCtrlRectMoved, kOrder);
        ofRemoveListener(handle->pressed, this, &qzHomoUI::onCtrlRectPressed, kOrder);
        // Inside a handle's event the handle may still be on the stack: delete it later.
        if (handleEventDepth > 0) {
            retiredCtrlRects.push_back(handle);
        } else {
            delete handle;
        }
    }
    ctrlRects.clear();
    handleMove = qzNewPictureVersion();
    activeCtrlRect = -1;
    if (handleEventDepth == 0) deleteRetiredCtrlRects();
}

void qzHomoUI::rebuildCtrlRects() {
    clearCtrlRects();
    const ofVec2f size = getSize();
    for (int i = 0; i < grid.getNumPoints(); ++i) {
        const ofVec2f d = grid.getPoint(i).second;
        addCtrlRect(ofVec2f(size.x * d.x, size.y * d.y));
    }
    setCtrlRectsVisible(ctrlRectsVisible);
}

void qzHomoUI::deleteRetiredCtrlRects() {
    std::vector<qzHomoCtrlRect*> retired;
    retired.swap(retiredCtrlRects);
    for (qzHomoCtrlRect* handle : retired)
        delete handle;
}

void qzHomoUI::placeCtrlRect(int i, ofVec2f d) {
    const ofVec2f size = getSize();
    qzHomoCtrlRect* handle = ctrlRects[i];
    // The destination is what the handle follows here: its move must not store it back
    // (rounded, or over a size that changed meanwhile).
    const bool outer = placingCtrlRect;
    placingCtrlRect = true;
    handle->setPosition(size.x * d.x - handle->getWidth() * 0.5f, size.y * d.y - handle->getHeight() * 0.5f);
    placingCtrlRect = outer;
}

ofVec2f qzHomoUI::toDestination(ofVec2f centre) const {
    const ofVec2f size = getSize();
    return ofVec2f(size.x == 0 ? centre.x : centre.x / size.x, size.y == 0 ? centre.y : centre.y / size.y);
}

void qzHomoUI::onCornerCtrlRectMoved(CtrlRectEventArgs& args) {
    HandleEventScope scope(*this);
    const int i = args.ctrlRect->index;
    if (i < 0 || i >= grid.getNumPoints() || placingCtrlRect) return;
    // Re-placing a corner on its own point (overlap sync, resize) is no move: re-estimating
    // would snap freely moved points back onto the homography in rearranged mode.
    if (sameDestination(toDestination(args.ctrlRect->getCenter()), grid.getPoint(i).second)) return;
    meshEdit = qzNewPictureVersion();
    cornerMove = qzNewPictureVersion();
}

void qzHomoUI::onCtrlRectMoved(CtrlRectEventArgs& args) {
    HandleEventScope scope(*this);
    handleMove = qzNewPictureVersion();
    const int i = args.ctrlRect->index;
    if (i < 0 || i >= grid.getNumPoints()) return;
    // A handle put onto its destination, or pressed without a move, changes no point: the
    // mesh, normalised over the quad, stays (whoever changed the points took a new edit).
    const ofVec2f d = toDestination(args.ctrlRect->getCenter());
    if (placingCtrlRect || d == grid.getPoint(i).second) return;
    grid.getPoint(i).second = d;
    meshEdit = qzNewPictureVersion();
}

void qzHomoUI::onCtrlRectPressed(qzMouseEventArgs& args) {
    HandleEventScope scope(*this);
    const auto it = std::find(ctrlRects.begin(), ctrlRects.end(), args.container);
    activeCtrlRect = it == ctrlRects.end() ? -1 : static_cast<int>(it - ctrlRects.begin());
    setSelected(true);
    bringToFront();
    HomoUIFocusEventArgs focus;
    focus.homoUI = this;
    ofNotifyEvent(focused, focus, this);
}

// --- selection and keyboard ---

void qzHomoUI::selectNeighbourCtrlRect(int direction) {
    const int n = static_cast<int>(ctrlRects.size());
    if (n == 0) {
        activeCtrlRect = -1;
    } else {
        const int stride = grid.getTotalCols() + 1;
        int next = activeCtrlRect;
        bool known = true;
        switch (direction) {
        case LEFT:
            next -= 1;
            break;
        case UP:
            next -= stride;
            break;
        case RIGHT:
            next += 1;
            break;
        case DOWN:
            next += stride;
            break;
        default:
            known = false;
            break;
        }
        if (known) {
            while (next < 0)
                next += n;
            activeCtrlRect = next % n;
        }
    }
    setSelected(selected);
}

void qzHomoUI::moveSelectedCtrlRect(ofVec2f offset) {
    if (activeCtrlRect < 0 || activeCtrlRect >= static_cast<int>(ctrlRects.size())) return;
    qzHomoCtrlRect* handle = ctrlRects[activeCtrlRect];
    // From its point at the current size: the offset is the only change.
    if (activeCtrlRect < grid.getNumPoints())
        placeCtrlRect(activeCtrlRect, grid.getPoint(activeCtrlRect).second);
    handle->setPosition(handle->getPosition() + offset);
}

// --- splits ---

bool qzHomoUI::splitHorizontal() {
    return split(true);
}
bool qzHomoUI::splitVertical() {
    return split(false);
}

bool qzHomoUI::splitOnlyLeavesRearranged() const {
    return ctrlPntRearrangedByHomo && !grid.getOverlap().isZero();
}

long long qzHomoUI::pointsAfterSplit(bool horizontal) const {
    if (splitOnlyLeavesRearranged()) return grid.getNumPoints();
    const int rows = grid.getRows() * (horizontal ? 2 : 1);
    const int cols = grid.getCols() * (horizontal ? 1 : 2);
    return qzHomoGrid::pointCount(rows, cols, grid.getOverlap());
}

bool qzHomoUI::split(bool horizontal) {
    if (pointsAfterSplit(horizontal) > qzMappingLimits::MAX_POINTS) return false;
    if (splitOnlyLeavesRearranged()) {
        ctrlPntRearrangedByHomo = false;
        setCtrlRectsVisible(ctrlRectsVisible);
        return true;
    }
    ctrlPntRearrangedByHomo = false;
    const bool done = horizontal ? grid.subdivideRows() : grid.subdivideColumns();
    if (done) {
        rebuildCtrlRects();
        meshEdit = qzNewPictureVersion(); // what the window shows follows the grid the mapping holds
    }
    return done;
}

// --- mouse on the body, resizing ---

void qzHomoUI::raiseTexEvent(ofEvent<qzMouseEventArgs>& event, const qzMouseEventArgs& args) {
    const ofVec2f t = mapToTexture(ofVec2f(args.x, args.y));
    qzMouseEventArgs record = qzMouseRecord(this, t.x, t.y, args.button);
    ofNotifyEvent(event, record, this);
}

void qzHomoUI::onPressed(qzMouseEventArgs& args) {
    setSelected(true);
    bringToFront();
    HomoUIFocusEventArgs focus;
    focus.homoUI = this;
    ofNotifyEvent(focused, focus, this);
    if (!ctrlRectsVisible) raiseTexEvent(texPressed, args);
}

void qzHomoUI::onDragged(qzMouseEventArgs& args) {
    if (!ctrlRectsVisible) raiseTexEvent(texDragged, args);
}

void qzHomoUI::onReleased(qzMouseEventArgs& args) {
    if (!ctrlRectsVisible) raiseTexEvent(texReleased, args);
}

void qzHomoUI::onResized(qzResizedEventArgs&) {
    // Handles go back onto their destinations at the size the quad has now. Scaling them by
    // the last size raised instead would drift whenever the raised sizes and the window's own
    // disagree (two resizes in one event pass), and the drift would be stored as destinations.
    if (hasZero(getSize())) return;
    // The mesh is normalised over the quad, but a resize counts as an edit of its picture, as
    // it always has: whoever keeps a frame of it draws it anew at the new size.
    meshEdit = qzNewPictureVersion();
    for (int i = 0; i < static_cast<int>(ctrlRects.size()) && i < grid.getNumPoints(); ++i)
        placeCtrlRect(i, grid.getPoint(i).second);
}
