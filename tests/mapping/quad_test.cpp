// The quad: handles, the flow from handle moves to the grid, selection, keys, splits, resizing,
// mouse on the body and the deletion of handles during their own events.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "quad_fixture.h"

using namespace quadtest;

namespace {

// Collects the index of every handle currently attached as a child of the quad and sorts them, so
// the comparison ignores the order in which handles were added or raised. The cast assumes each
// child is a qzHomoCtrlRect.
std::vector<int> childIndices(qzHomoUI& quad) {
    std::vector<int> out;
    for (qzContainer* child : quad.getChildren())
        out.push_back(static_cast<qzHomoCtrlRect*>(child)->index);
    std::sort(out.begin(), out.end());
    return out;
}

// Compares two 4x4 matrices through their 16 floats, allowing an absolute difference of 1e-5 per
// element, so a re-estimated homography that is numerically the same still counts as unchanged.
bool sameMatrix(const ofMatrix4x4& a, const ofMatrix4x4& b) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(a.getPtr()[i] - b.getPtr()[i]) > 1e-5f) return false;
    }
    return true;
}

} // namespace

// With no grid set, the keyboard walk and the arrow move must do nothing and leave no active
// handle (-1), and refresh must still run. Rearranged mode starts on and the texture subdivision
// starts at 25 by 25.
TEST_F(QuadTest, FreshQuadHasNoHandlesAndNothingToHit) {
    EXPECT_TRUE(quad.getCtrlRects().empty());
    EXPECT_TRUE(quad.isCtrlPntRearrangedByHomo());
    EXPECT_EQ(quad.getTexRows(), 25);
    EXPECT_EQ(quad.getTexCols(), 25);
    EXPECT_FALSE(quad.hitTest(ofVec2f(400, 300)));
    quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT);
    quad.moveSelectedCtrlRect(ofVec2f(5, 5));
    EXPECT_EQ(quad.getActiveCtrlRect(), -1);
    quad.refresh();
}

// The rectangle (0.25, 0.25, 0.5, 0.5) in the 800 by 600 root puts the four corners at (200, 150),
// (600, 150), (200, 450) and (600, 450) pixels, in row order; each 20 by 20 handle is centred on
// its point.
TEST_F(QuadTest, SetGridMakesOneSizedHandlePerPointOnItsDestination) {
    quad.setGrid(makeGrid(1, 1, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
    ASSERT_EQ(quad.getCtrlRects().size(), 4u);
    const ofVec2f centres[] = {{200, 150}, {600, 150}, {200, 450}, {600, 450}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(handle(i)->index, i);
        EXPECT_EQ(handle(i)->getSize(), ofVec2f(20, 20));
        EXPECT_TRUE(nearVec(handle(i)->getCenter(), centres[i], 1e-3f)) << i;
    }
    // Handles exist from setGrid on, but none is attached as a child before
    // setCtrlRectsVisible(true).
    EXPECT_TRUE(quad.getChildren().empty()); // hidden until shown
    EXPECT_TRUE(quad.isMeshDirty());
    quad.refresh();
    EXPECT_FALSE(quad.isMeshDirty());
}

// A 2 by 2 grid has 3 by 3 points numbered row by row. Rearranged mode shows only the corners 0,
// 2, 6 and 8; otherwise all nine are shown. Hidden handles leave no children in either mode, and
// each case sets both flags, so earlier cases do not leak into later ones.
TEST_F(QuadTest, ShownHandlesFollowRearrangedMode) {
    quad.setGrid(makeGrid(2, 2));
    struct Case {
        bool rearranged, visible;
        std::vector<int> children;
    };
    const Case cases[] = {
        {true, true, {0, 2, 6, 8}},
        {false, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {true, false, {}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        quad.setCtrlRectsVisible(c.visible);
        quad.setCtrlPntRearrangedByHomo(c.rearranged);
        EXPECT_EQ(childIndices(quad), c.children) << c.rearranged << c.visible;
    }
}

// Handle 0 is centred at (200, 150); dragging it 40 pixels left puts its point at (160, 150), that
// is (160 / 800, 150 / 600). A move off the diagonal changes the perspective, so the centre point
// 4 must end up elsewhere.
TEST_F(QuadTest, CornerDragMovesItsPointAtOnceAndTheOthersAtTheNextRefresh) {
    quad.setGrid(makeGrid(2, 2, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
    quad.setCtrlRectsVisible(true);
    quad.refresh();
    const ofMatrix4x4 before = quad.getGrid().getHomography();
    const ofVec2f centreBefore = destination(4);

    dragHandle(handle(0), ofVec2f(-40, 0)); // off the diagonal, so the centre must move
    // The corner's destination is stored at once; the homography waits for refresh.
    EXPECT_TRUE(nearVec(destination(0), ofVec2f(160.0f / 800, 150.0f / 600)));
    // Until refresh the old homography stays in the grid and the centre point keeps its old
    // destination.
    EXPECT_TRUE(quad.isHomographyDirty());
    EXPECT_TRUE(sameMatrix(quad.getGrid().getHomography(), before));
    EXPECT_EQ(destination(4), centreBefore);

    quad.refresh();
    EXPECT_FALSE(quad.isHomographyDirty());
    const qzHomoGrid g = quad.getGrid();
    EXPECT_FALSE(sameMatrix(g.getHomography(), before));
    // After refresh, every point that is not a corner lies on its source projected by the new
    // homography, corners keep their dragged destinations, and every handle's centre follows its
    // point converted to pixels.
    for (int i = 0; i < g.getNumPoints(); ++i) {
        if (!g.isCornerIndex(i)) {
            EXPECT_TRUE(nearVec(g.getPoint(i).second,
                                qzHomoGrid::projectPoint(g.getPoint(i).first, g.getHomography())));
        }
        EXPECT_TRUE(nearVec(handle(i)->getCenter(), pixel(g.getPoint(i).second), 1e-2f)) << i;
    }
    EXPECT_FALSE(nearVec(destination(4), centreBefore, 1e-3f));
}

// Outside rearranged mode an inner drag marks only the mesh: the homography is kept, and only
// point 4 moves, by the pixel drag divided by the root size, (24 / 800, -18 / 600).
TEST_F(QuadTest, InnerDragOutsideRearrangedModeMovesOnlyThatPoint) {
    quad.setGrid(makeGrid(2, 2, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
    quad.setCtrlPntRearrangedByHomo(false);
    quad.setCtrlRectsVisible(true);
    quad.refresh();
    const qzHomoGrid before = quad.getGrid();

    dragHandle(handle(4), ofVec2f(24, -18));
    EXPECT_FALSE(quad.isHomographyDirty());
    EXPECT_TRUE(quad.isMeshDirty());
    quad.refresh();
    const qzHomoGrid after = quad.getGrid();
    EXPECT_TRUE(sameMatrix(after.getHomography(), before.getHomography()));
    for (int i = 0; i < after.getNumPoints(); ++i) {
        const ofVec2f expected = i == 4 ? before.getPoint(4).second + ofVec2f(24.0f / 800, -18.0f / 600)
                                        : before.getPoint(i).second;
        EXPECT_TRUE(nearVec(after.getPoint(i).second, expected)) << i;
    }
}

// Re-placing handles on their own points (what the renderer's parameter sync does on every Tab,
// press and display key, and what a resize does) must not re-derive freely moved points.
TEST_F(QuadTest, ReplacingHandlesOnTheirPointsKeepsFreelyMovedPointsInRearrangedMode) {
    // Each action is a plain function pointer; the capture-free lambdas below convert to it.
    struct Case {
        const char* name;
        void (*act)(qzHomoUI&, qzContainer&);
    };
    const Case cases[] = {
        {"same overlap", [](qzHomoUI& q, qzContainer&) { q.setOverlap(q.getGrid().getOverlap()); }},
        {"resize", [](qzHomoUI&, qzContainer& r) { r.setSize(ofVec2f(1024, 768)); }},
    };
    for (const Case& c : cases) {
        // Restores the root size, because the resize case leaves it at 1024 by 768 for the next
        // case.
        root.setSize(ofVec2f(800, 600));
        quad.setGrid(makeGrid(1, 1, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
        quad.setCtrlPntRearrangedByHomo(true);
        quad.setCtrlRectsVisible(true);
        // Two splits of a 1 by 1 grid give 3 by 3 points, hence the nine handles; leaving
        // rearranged mode is what lets point 4 be dragged freely.
        quad.splitHorizontal(); // no overlap: splits at once and leaves rearranged mode
        quad.splitVertical();
        ASSERT_EQ(quad.getCtrlRects().size(), 9u);
        quad.refresh();
        dragHandle(handle(4), ofVec2f(30, 20));
        const ofVec2f moved = destination(4);
        // Rearranged mode is switched back on after the free move; the moved point has to survive
        // both this refresh and the action under test.
        quad.setCtrlPntRearrangedByHomo(true); // key "b"
        quad.refresh();

        // Neither action may mark the homography; if it did, the next refresh would project point
        // 4 back from the corners and lose the free move.
        c.act(quad, root);
        EXPECT_FALSE(quad.isHomographyDirty()) << c.name;
        quad.refresh();
        EXPECT_TRUE(nearVec(destination(4), moved)) << c.name;

        // A real corner move still re-derives the point from the corners.
        dragHandle(handle(0), ofVec2f(-15, 0));
        quad.refresh();
        EXPECT_FALSE(nearVec(destination(4), moved, 1e-3f)) << c.name;
    }
}

// Cases run in order on one quad. A left overlap of 0.2 adds a border column, so the 2 by 2 points
// become 2 by 3 (6 handles); widening it keeps the count and the handle objects; adding a bottom
// overlap makes 3 by 3 (9); clearing returns to 4.
TEST_F(QuadTest, OverlapChangesRebuildOrReplaceHandlesOnTheNewDestinations) {
    quad.setGrid(makeGrid(1, 1, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
    quad.setCtrlRectsVisible(true);
    quad.setCtrlPntRearrangedByHomo(false);
    struct Case {
        qzHomoOverlap overlap;
        std::size_t handles;
        bool rebuilt;
    };
    const Case cases[] = {
        {{0.2f, 0, 0, 0}, 6, true},  // a border column appears
        {{0.3f, 0, 0, 0}, 6, false}, // same count: the handles move onto the new border
        {{0.3f, 0, 0, 0.2f}, 9, true},
        {{}, 4, true},
    };
    for (const Case& c : cases) {
        // The first handle is only ever compared by address afterwards, never dereferenced, so a
        // rebuild is detected without touching a handle that was dropped.
        const qzHomoCtrlRect* first = handle(0);
        quad.refresh();
        quad.setOverlap(c.overlap);
        const qzHomoGrid g = quad.getGrid();
        ASSERT_EQ(quad.getCtrlRects().size(), c.handles);
        EXPECT_EQ(handle(0) != first, c.rebuilt);
        EXPECT_EQ(quad.getChildren().size(), c.handles) << "all shown outside rearranged mode";
        EXPECT_TRUE(quad.isMeshDirty());
        EXPECT_EQ(quad.getSeamlessUnit().getOverlap().left, c.overlap.left);
        EXPECT_EQ(quad.getSeamlessUnit().getOverlap().bottom, c.overlap.bottom);
        for (int i = 0; i < g.getNumPoints(); ++i)
            EXPECT_TRUE(nearVec(handle(i)->getCenter(), pixel(g.getPoint(i).second), 1e-2f)) << i;
    }
}

// The expected targets match stepping the index by one for LEFT and RIGHT and by the stride 2 for
// UP and DOWN, wrapped modulo the four points, starting from -1 when nothing is active: -1 LEFT
// gives -2, wrapped to 2; 3 RIGHT gives 4, wrapped to 0. The unknown direction 9 leaves handle 1
// active.
TEST_F(QuadTest, NeighbourSelectionWalksAllPointsWithWrapAround) {
    quad.setGrid(makeGrid(1, 1)); // four points, stride 2
    struct Case {
        int from, direction, to;
    };
    const Case cases[] = {
        {-1, qzHomoUI::LEFT, 2}, {-1, qzHomoUI::RIGHT, 0}, {0, qzHomoUI::UP, 2},   {3, qzHomoUI::RIGHT, 0},
        {2, qzHomoUI::DOWN, 0},  {0, qzHomoUI::LEFT, 3},   {1, qzHomoUI::DOWN, 3}, {1, 9, 1},
    };
    for (const Case& c : cases) {
        // Deselecting clears the active handle to -1; the RIGHT steps that follow then walk from
        // -1 up to the case's starting index.
        quad.setSelected(false); // clears the active handle
        quad.setSelected(true);
        for (int i = -1; i < c.from; ++i)
            quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT);
        ASSERT_EQ(quad.getActiveCtrlRect(), c.from);
        quad.selectNeighbourCtrlRect(c.direction);
        EXPECT_EQ(quad.getActiveCtrlRect(), c.to) << c.from << " dir " << c.direction;
    }
    // A deselected quad ignores the walk and keeps no active handle.
    quad.setSelected(false);
    quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT);
    EXPECT_EQ(quad.getActiveCtrlRect(), -1);

    // Hidden handles are walked too (rearranged mode shows only the corners of a 2 x 2 grid).
    quad.setGrid(makeGrid(2, 2));
    // Two RIGHT steps from -1 reach point 1, the middle of the top edge, which rearranged mode
    // keeps hidden, so it is active without being a child.
    quad.setCtrlRectsVisible(true);
    quad.setSelected(true);
    quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT);
    quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT);
    EXPECT_EQ(quad.getActiveCtrlRect(), 1);
    EXPECT_EQ(handle(1)->getParent(), nullptr);
}

// The active handle is yellow and the other handles of a selected quad are green; deselecting
// turns all of them white and clears the active handle.
TEST_F(QuadTest, SelectionColoursTheHandles) {
    quad.setGrid(makeGrid(1, 1));
    const qzColorRGB yellow{1, 1, 0}, green{0, 1, 0}, white{1, 1, 1};
    quad.setSelected(true);
    quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT); // active 0
    EXPECT_EQ(handle(0)->outlineColor, yellow);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(handle(i)->outlineColor, green);
    quad.setSelected(false);
    EXPECT_EQ(quad.getActiveCtrlRect(), -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(handle(i)->outlineColor, white);
}

// Unlike a mouse drag, whose centre is clamped into the parent, the arrow move puts point 0 at
// (-5, -7) pixels, outside the quad, with destination (-5 / 800, -7 / 600), and marks the
// homography because it moves a corner.
TEST_F(QuadTest, ArrowMoveShiftsTheActiveHandleUnclamped) {
    quad.setGrid(makeGrid(1, 1));
    quad.setSelected(true);
    quad.selectNeighbourCtrlRect(qzHomoUI::RIGHT); // point 0 at the quad's top-left
    quad.moveSelectedCtrlRect(ofVec2f(-5, -7));
    EXPECT_TRUE(nearVec(handle(0)->getCenter(), ofVec2f(-5, -7), 1e-3f));
    EXPECT_TRUE(nearVec(destination(0), ofVec2f(-5.0f / 800, -7.0f / 600)));
    EXPECT_TRUE(quad.isHomographyDirty());
}

// Without an overlap a split happens at once. With one, the first request only leaves rearranged
// mode and shows every handle, the grid stays one cell, and the mesh is not marked; the second
// request performs the split. Either way the split direction then has two cells and there is one
// handle per point.
TEST_F(QuadTest, SplitsLeaveRearrangedModeFirstWhenThereIsAnOverlap) {
    struct Case {
        qzHomoOverlap overlap;
        bool horizontal;
    };
    const Case cases[] = {
        {{}, true}, // no overlap: splits at once
        {{}, false},
        {{0.2f, 0, 0, 0}, true}, // an overlap: the first request only leaves the mode
        {{0, 0, 0.2f, 0}, false},
    };
    for (const Case& c : cases) {
        quad.setGrid(makeGrid(1, 1, c.overlap));
        quad.setCtrlPntRearrangedByHomo(true);
        quad.setCtrlRectsVisible(true);
        quad.refresh();
        const std::size_t start = quad.getCtrlRects().size();
        const qzHomoOverlap& o = c.overlap;
        const bool overlapped = o.left != 0 || o.right != 0 || o.top != 0 || o.bottom != 0;
        // The lambda captures by reference, so both calls act on the same quad and the same case.
        auto split = [&] { c.horizontal ? quad.splitHorizontal() : quad.splitVertical(); };
        split();
        EXPECT_FALSE(quad.isCtrlPntRearrangedByHomo());
        EXPECT_EQ(quad.getChildren().size(), quad.getCtrlRects().size()); // all shown now
        EXPECT_EQ(quad.isMeshDirty(), !overlapped); // a split marks the mesh; leaving the mode does not
        if (overlapped) {
            EXPECT_EQ(quad.getCtrlRects().size(), start);
            EXPECT_EQ(quad.getGrid().getRows() * quad.getGrid().getCols(), 1);
            split();
            EXPECT_TRUE(quad.isMeshDirty());
        }
        const qzHomoGrid g = quad.getGrid();
        EXPECT_EQ(c.horizontal ? g.getRows() : g.getCols(), 2);
        EXPECT_EQ(quad.getCtrlRects().size(), static_cast<std::size_t>(g.getNumPoints()));
    }
}

// Each row gives the requested rows and columns, then the expected ones: values below 1 become 1
// and others are kept. Every request here differs from the previous values, so each one marks the
// mesh, and refresh clears it between cases.
TEST_F(QuadTest, SubdivisionBelowOneBecomesOne) {
    const int cases[][4] = {{0, -3, 1, 1}, {5, 7, 5, 7}, {-1, 40, 1, 40}};
    for (const auto& c : cases) {
        quad.setTexSubdivision(c[0], c[1]);
        EXPECT_EQ(quad.getTexRows(), c[2]);
        EXPECT_EQ(quad.getTexCols(), c[3]);
        EXPECT_TRUE(quad.isMeshDirty());
        quad.refresh();
    }
}

// Destinations are fractions of the root, so resizing to 1280 by 960 leaves them as they were and
// moves each handle's centre to its fraction times the new size. A later resize to zero width
// keeps handle 4 where the 1280 by 960 size put it.
TEST_F(QuadTest, ResizeKeepsHandlesAtTheirFractionsAndDestinationsUnchanged) {
    quad.setGrid(makeGrid(2, 2, {0.2f, 0.2f, 0.2f, 0.2f}, ofRectangle(0.1f, 0.2f, 0.7f, 0.6f)));
    quad.refresh();
    const qzHomoGrid before = quad.getGrid();
    root.setSize(ofVec2f(1280, 960));
    for (int i = 0; i < before.getNumPoints(); ++i) {
        EXPECT_TRUE(nearVec(destination(i), before.getPoint(i).second)) << i;
        EXPECT_TRUE(nearVec(handle(i)->getCenter(), before.getPoint(i).second * ofVec2f(1280, 960), 1e-2f))
            << i;
    }
    root.setSize(ofVec2f(0, 960)); // a zero size moves nothing
    EXPECT_TRUE(nearVec(handle(4)->getCenter(), before.getPoint(4).second * ofVec2f(1280, 960), 1e-2f));
}

// Before the quad has a size, every point maps to pixel (0, 0), so each 20 by 20 handle's top-left
// is (-10, -10). Attaching the quad to a zero-sized root changes nothing; the first real size
// places the handles, leaves the destinations as fractions, and makes the cell hittable.
TEST(QuadSizedLater, FirstResizeFromZeroPutsHandlesOnTheirPoints) {
    qzHomoUI quad;
    quad.setGrid(makeGrid(1, 1, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
    for (qzHomoCtrlRect* h : quad.getCtrlRects())
        EXPECT_EQ(h->getPosition(), ofVec2f(-10, -10));
    qzContainer root;
    root.addChild(&quad); // still zero-sized: nothing moves
    EXPECT_EQ(quad.getCtrlRects()[3]->getPosition(), ofVec2f(-10, -10));
    root.setSize(ofVec2f(800, 600));
    const ofVec2f centres[] = {{200, 150}, {600, 150}, {200, 450}, {600, 450}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(nearVec(quad.getCtrlRects()[i]->getCenter(), centres[i], 1e-3f)) << i;
        EXPECT_TRUE(nearVec(quad.getGrid().getPoint(i).second, centres[i] / ofVec2f(800, 600)));
    }
    EXPECT_TRUE(quad.hitTest(ofVec2f(400, 300)));
    // Detaches the quad from the root before the two locals go out of scope.
    root.removeAll();
}

// With the identity grid a pixel is its fraction of 800 by 600, and the region of interest maps x
// to 0.5 + 0.5 x. The press at (400, 150) is (0.5, 0.25), giving (0.75, 0.25); the drag to (200,
// 300) gives (0.625, 0.5); the release at (0, 600) gives (0.5, 1.0). The fourth argument is the
// button, logged as b1.
TEST_F(QuadTest, BodyMouseRaisesFocusThenTexEventsOnlyWhileHandlesAreHidden) {
    // Destinations span the quad; the region of interest maps sources onto (0.5, 0, 0.5, 1).
    quad.setGrid(makeGrid(1, 1));
    quad.getSeamlessUnit().setROI(ofRectangle(0.5f, 0, 0.5f, 1));
    quad.refresh();
    qzContainer sibling;
    root.addChild(&sibling); // in front of the quad until the press
    {
        QuadEventLog log(quad);
        qzMouseEventArgs press = mouseAt(&quad, 400, 150, 1);
        ofNotifyEvent(quad.pressed, press, &quad);
        qzMouseEventArgs drag = mouseAt(&quad, 200, 300, 1);
        ofNotifyEvent(quad.dragged, drag, &quad);
        qzMouseEventArgs release = mouseAt(&quad, 0, 600, 1);
        ofNotifyEvent(quad.released, release, &quad);
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{"focused", "texPressed 0.750 0.250 b1",
                                            "texDragged 0.625 0.500 b1", "texReleased 0.500 1.000 b1"}));
        EXPECT_TRUE(quad.isSelected());
        EXPECT_EQ(root.getChildren().back(), &quad);
    }
    // With handles shown, a body press still focuses the quad, but press, drag and release raise
    // no tex events.
    quad.setCtrlRectsVisible(true);
    {
        QuadEventLog log(quad);
        qzMouseEventArgs press = mouseAt(&quad, 400, 150);
        ofNotifyEvent(quad.pressed, press, &quad);
        ofNotifyEvent(quad.dragged, press, &quad);
        ofNotifyEvent(quad.released, press, &quad);
        EXPECT_EQ(log.lines, (std::vector<std::string>{"focused"}));
    }
    root.removeChild(&sibling);
}

// The probe records the state at the moment focused is raised. By then the handle's own press must
// already have brought it in front within the quad, the quad must be in front of its sibling in
// the root, and handle 1 must be active.
TEST_F(QuadTest, HandlePressRunsTheHandlesOwnHandlingFirstThenSelectsAndFocuses) {
    quad.setGrid(makeGrid(1, 1));
    quad.setCtrlPntRearrangedByHomo(false);
    quad.setCtrlRectsVisible(true);
    qzContainer sibling;
    root.addChild(&sibling); // in front of the quad
    struct Probe {
        qzHomoUI* quad;
        qzContainer* root;
        bool handleInFront = false, quadInFront = false;
        // The value -2 is neither -1 (no active handle) nor any handle index, so it also shows
        // whether the listener ran at all.
        int active = -2;
        void on(HomoUIFocusEventArgs&) {
            handleInFront = quad->getChildren().back() == quad->getCtrlRects()[1];
            quadInFront = root->getChildren().back() == quad;
            active = quad->getActiveCtrlRect();
        }
    } probe{&quad, &root};
    ofAddListener(quad.focused, &probe, &Probe::on, 200);
    qzMouseEventArgs press = mouseAt(handle(1), 3, 3);
    ofNotifyEvent(handle(1)->pressed, press, handle(1));
    ofRemoveListener(quad.focused, &probe, &Probe::on, 200);
    EXPECT_TRUE(probe.handleInFront);
    EXPECT_TRUE(probe.quadInFront);
    EXPECT_EQ(probe.active, 1);
    EXPECT_EQ(handle(1)->outlineColor, (qzColorRGB{1, 1, 0}));
    root.removeChild(&sibling);
}

// A focus listener that changes the overlap rebuilds the handle list while the pressed handle's
// own press is still being raised; the handle must outlive that dispatch.
TEST_F(QuadTest, HandlesDroppedDuringTheirOwnPressAreDeletedAfterwards) {
    // Changing the overlap to a left border turns the 2 by 2 points into 2 by 3, so the four
    // original handles are dropped and six new ones are made while the press is still being
    // dispatched.
    quad.setGrid(makeGrid(1, 1));
    quad.setCtrlRectsVisible(true);
    struct Rebuilder {
        qzHomoUI* quad;
        void on(HomoUIFocusEventArgs&) { quad->setOverlap(qzHomoOverlap(0.2f, 0, 0, 0)); }
    } rebuilder{&quad};
    struct Watch {
        int destroyed = 0;
        void on(qzContainerEventArgs&) { ++destroyed; }
    } watch;
    // The destroyed listener is attached only to the four original handles, so the count tracks
    // just those.
    qzHomoCtrlRect* pressedHandle = handle(0);
    for (qzHomoCtrlRect* h : quad.getCtrlRects())
        ofAddListener(h->destroyed, &watch, &Watch::on, 200);
    ofAddListener(quad.focused, &rebuilder, &Rebuilder::on, 200);
    // Another listener of the same press, registered after the quad's, still finds its handle.
    struct Late {
        qzHomoCtrlRect* handle;
        int index = -1;
        void on(qzMouseEventArgs&) { index = handle->index; }
    } late{pressedHandle};
    ofAddListener(pressedHandle->pressed, &late, &Late::on, 200);

    qzMouseEventArgs press = mouseAt(pressedHandle, 10, 10);
    ofNotifyEvent(pressedHandle->pressed, press, pressedHandle);
    ofRemoveListener(quad.focused, &rebuilder, &Rebuilder::on, 200);

    // The late listener still reads index 0, and nothing is destroyed during the dispatch; the
    // dropped handle is only detached from the quad.
    EXPECT_EQ(late.index, 0);
    EXPECT_EQ(watch.destroyed, 0);
    EXPECT_EQ(quad.getCtrlRects().size(), 6u); // rebuilt for the left border column
    EXPECT_EQ(pressedHandle->getParent(), nullptr);
    ofRemoveListener(pressedHandle->pressed, &late, &Late::on, 200);
    // The next refresh deletes all four dropped handles.
    quad.refresh();
    EXPECT_EQ(watch.destroyed, 4);
}

// makeGrid(2, 1) yields 3 by 2 points, hence six handles. The watch is declared outside the block
// so it outlives the quad and can count each handle's destroyed event as the quad is destroyed.
TEST(QuadLifetime, DestructionDeletesEveryHandle) {
    struct Watch {
        int destroyed = 0;
        void on(qzContainerEventArgs&) { ++destroyed; }
    } watch;
    {
        qzHomoUI quad;
        quad.setGrid(makeGrid(2, 1));
        quad.setCtrlRectsVisible(true);
        for (qzHomoCtrlRect* h : quad.getCtrlRects())
            ofAddListener(h->destroyed, &watch, &Watch::on, 200);
    }
    EXPECT_EQ(watch.destroyed, 6);
}

// The quad's homography and mesh are caches: each edit, whether the next refresh re-estimates
// the homography and rebuilds the mesh, and whether the quad's picture version moves with it.
TEST_F(QuadTest, EachEditRedoesExactlyTheWorkItReaches) {
    // Cases run in order on one quad, each starting right after the previous case's refresh. Each
    // expects which caches the edit marks; after refresh both must be clean, and the picture
    // version must change exactly when the mesh was rebuilt. "The same subdivision" repeats the
    // default of 25 by 25, so it marks nothing.
    quad.setGrid(makeGrid(2, 2, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f)));
    quad.setCtrlPntRearrangedByHomo(false);
    quad.setCtrlRectsVisible(true);
    quad.refresh();
    // std::function lets the cases capture the quad and the fixture by reference; the struct has
    // no name because it is used only for this table.
    const struct {
        const char* what;
        std::function<void()> edit;
        bool homography, mesh;
    } cases[] = {
        {"nothing", [] {}, false, false},
        {"the same subdivision", [&] { quad.setTexSubdivision(25, 25); }, false, false},
        {"another subdivision", [&] { quad.setTexSubdivision(10, 12); }, false, true},
        {"an inner point dragged", [&] { dragHandle(handle(4), ofVec2f(6, -4)); }, false, true},
        {"a corner dragged", [&] { dragHandle(handle(0), ofVec2f(-12, 3)); }, true, true},
        {"a corner dragged by nothing", [&] { dragHandle(handle(0), ofVec2f(0, 0)); }, false, false},
        {"a key step of the active handle", [&] { quad.moveSelectedCtrlRect(ofVec2f(1, 0)); }, true, true},
        {"a resize", [&] { root.setSize(ofVec2f(640, 480)); }, false, true},
        {"selection and visibility",
         [&] {
             quad.setSelected(false);
             quad.setTextureVisible(false);
             quad.setCtrlRectsVisible(false);
             quad.setCtrlRectsVisible(true);
         },
         false, false},
        {"an overlap", [&] { quad.setOverlap(qzHomoOverlap(0.2f, 0, 0, 0)); }, false, true},
        {"a split", [&] { quad.splitVertical(); }, false, true},
        {"a new grid", [&] { quad.setGrid(makeGrid(1, 1)); }, false, true},
        {"no input", [&] { quad.setTexture(nullptr); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The version is read before each edit, so the check covers only that edit's refresh.
        const std::uint64_t version = quad.getPictureVersion();
        c.edit();
        EXPECT_EQ(quad.isHomographyDirty(), c.homography);
        EXPECT_EQ(quad.isMeshDirty(), c.mesh);
        quad.refresh();
        EXPECT_FALSE(quad.isHomographyDirty());
        EXPECT_FALSE(quad.isMeshDirty());
        EXPECT_EQ(quad.getPictureVersion() != version, c.mesh);
    }
}
