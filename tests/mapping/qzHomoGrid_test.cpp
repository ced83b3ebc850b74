/*
 * Exercises qzHomoGrid, a grid of points that each pair a source position in the unit square
 * (`first`) with a destination (`second`), stored row by row as (totalRows + 1) x (totalCols + 1)
 * points. An inner rows x cols grid covers the target rectangle, and extra border lines lie
 * outside it, their number on each side set by that side's overlap. Tests build grids with setup,
 * edit destinations, then call update, updateHomography or a subdivision. They then check the
 * results through shared helpers: border counts read back from the top-left index, lattice and
 * corner invariants, and agreement of points with the fitted homography.
 */
#include "qzHomoGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Absolute tolerance for positions in unit-square coordinates; tests on larger rectangles scale
// their own tolerance instead.
constexpr float EPS = 1e-5f;
// Target rectangle makeGrid uses when a test names none.
const ofRectangle UNIT(0, 0, 1, 1);

// Number of border lines the grid adds on each side of the inner grid.
struct Counts {
    int left, right, top, bottom;
    bool operator==(const Counts& o) const {
        return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
    }
};

// Text forms let EXPECT_EQ compare counts and overlaps as strings, so a mismatch prints all four
// sides at once.
std::string str(const Counts& c) {
    return "L" + std::to_string(c.left) + " R" + std::to_string(c.right) + " T" + std::to_string(c.top) +
           " B" + std::to_string(c.bottom);
}
std::string str(const qzHomoOverlap& o) {
    return "(" + std::to_string(o.left) + ", " + std::to_string(o.right) + ", " + std::to_string(o.top) +
           ", " + std::to_string(o.bottom) + ")";
}

// Border counts as the grid's layout shows them.
Counts countsOf(const qzHomoGrid& g) {
    // Points per row. The top-left inner corner's flat index gives the left count as its column
    // and the top count as its row. For example, with stride 6 and index 8, left is 2 and top is
    // 1. The right and bottom counts are whatever total lines remain after the inner cells and
    // that offset.
    const int stride = g.getTotalCols() + 1;
    const int topLeft = g.getTopLeftIndex();
    Counts c;
    c.left = topLeft % stride;
    c.top = topLeft / stride;
    c.right = g.getTotalCols() - g.getCols() - c.left;
    c.bottom = g.getTotalRows() - g.getRows() - c.top;
    return c;
}

// Border lines needed to cover half the overlap in whole inner cells of size 1/cells, rounded up.
// For example, overlap 0.6 on 4 cells gives ceil(0.3 / 0.25) = 2, overlap 0.3 on 1 cell gives
// ceil(0.15) = 1, and zero overlap gives 0.
int countFor(float overlap, int cells) {
    return static_cast<int>(std::ceil(overlap * 0.5f / (1.0f / static_cast<float>(cells))));
}

// Every structural invariant of a grid whose homography is current.
void expectInvariants(const qzHomoGrid& g) {
    // The overlap the grid reports must produce exactly the border counts its layout shows.
    const qzHomoOverlap o = g.getOverlap();
    const Counts c = countsOf(g);
    const Counts expected{countFor(o.left, g.getCols()), countFor(o.right, g.getCols()),
                          countFor(o.top, g.getRows()), countFor(o.bottom, g.getRows())};
    EXPECT_EQ(str(c), str(expected)) << "overlap " << str(o);
    const int R = g.getTotalRows(), C = g.getTotalCols();
    // Hard stop here, because the loops below index every (row, column) pair and would read past
    // the list on a size mismatch.
    ASSERT_EQ(g.getNumPoints(), (R + 1) * (C + 1));
    // Sources form a rectilinear lattice: every point shares the y of its row's first point and
    // the x of its column's top point, compared exactly.
    for (int i = 0; i <= R; ++i) {
        for (int j = 0; j <= C; ++j) {
            const ofVec2f s = g.getPoint(i, j).first;
            ASSERT_EQ(s.y, g.getPoint(i, 0).first.y) << "row " << i << " col " << j;
            ASSERT_EQ(s.x, g.getPoint(0, j).first.x) << "row " << i << " col " << j;
        }
    }
    // Source lines strictly increase left to right and top to bottom, so no two lines coincide.
    for (int j = 0; j < C; ++j)
        ASSERT_LT(g.getPoint(0, j).first.x, g.getPoint(0, j + 1).first.x) << j;
    for (int i = 0; i < R; ++i)
        ASSERT_LT(g.getPoint(i, 0).first.y, g.getPoint(i + 1, 0).first.y) << i;
    // Sources span the widened area; the inner grid starts half the overlap inside it.
    EXPECT_NEAR(g.getPoint(0, 0).first.x, 0, EPS);
    EXPECT_NEAR(g.getPoint(0, 0).first.y, 0, EPS);
    // The outermost sources span the whole unit square, from (0, 0) at the first point to (1, 1)
    // at the last.
    EXPECT_NEAR(g.getPoint(R, C).first.x, 1, EPS);
    EXPECT_NEAR(g.getPoint(R, C).first.y, 1, EPS);
    // The widened span measures 1 + left/2 + right/2 in rectangle widths, rescaled to [0, 1], so
    // the inner edge sits at (left/2) / span. With left 0.3 and right 0, that is 0.15 / 1.15 ≈
    // 0.1304.
    EXPECT_NEAR(g.getTopLeftPoint().first.x, o.left / 2 / (1 + o.left / 2 + o.right / 2), EPS);
    EXPECT_NEAR(g.getTopLeftPoint().first.y, o.top / 2 / (1 + o.top / 2 + o.bottom / 2), EPS);
    // The inner right edge lies one rectangle width further, at (left/2 + 1) / span; with no
    // overlap it is 1.
    EXPECT_NEAR(g.getBottomRightPoint().first.x, (o.left / 2 + 1) / (1 + o.left / 2 + o.right / 2), EPS);
    EXPECT_NEAR(g.getBottomRightPoint().first.y, (o.top / 2 + 1) / (1 + o.top / 2 + o.bottom / 2), EPS);
    // The homography belongs to the inner corners, and its inverse undoes it.
    const ofMatrix4x4 h = g.getHomography(), inv = g.getInverseHomography();
    // Checked on the four inner corners only, since other points may have been dragged off the
    // homography. The inverse must bring each destination back within 1e-4.
    for (int index :
         {g.getTopLeftIndex(), g.getTopRightIndex(), g.getBottomLeftIndex(), g.getBottomRightIndex()}) {
        EXPECT_TRUE(
            qzHomoGrid::projectPoint(g.getPoint(index).first, h).match(g.getPoint(index).second, 1e-4f));
        EXPECT_TRUE(
            qzHomoGrid::projectPoint(g.getPoint(index).second, inv).match(g.getPoint(index).first, 1e-4f));
        EXPECT_TRUE(g.isCornerIndex(index));
    }
}

// Every point but the skipped ones lies where the homography puts its source.
void expectOnHomography(const qzHomoGrid& g, const std::vector<int>& skip = {}) {
    // Each point's expected destination is its source pushed through the current homography.
    const ofMatrix4x4 h = g.getHomography();
    for (int k = 0; k < g.getNumPoints(); ++k) {
        // Skips indices the caller dragged on purpose, which keep their own destinations.
        if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
        const ofVec2f expected = qzHomoGrid::projectPoint(g.getPoint(k).first, h);
        ASSERT_TRUE(g.getPoint(k).second.match(expected, 1e-4f))
            << "point " << k << ": " << g.getPoint(k).second << " vs " << expected;
    }
}

// Compares index by index, so both grids must also list their points in the same order.
void expectSamePoints(const qzHomoGrid& a, const qzHomoGrid& b, float tolerance) {
    ASSERT_EQ(a.getNumPoints(), b.getNumPoints());
    for (int k = 0; k < a.getNumPoints(); ++k) {
        ASSERT_TRUE(a.getPoint(k).first.match(b.getPoint(k).first, tolerance)) << "source " << k;
        ASSERT_TRUE(a.getPoint(k).second.match(b.getPoint(k).second, tolerance)) << "destination " << k;
    }
}

// Default-constructs, then calls setup; the grid is returned by value to each test.
qzHomoGrid makeGrid(int rows, int cols, const qzHomoOverlap& o, ofRectangle rect = UNIT) {
    qzHomoGrid g;
    g.setup(rows, cols, o, rect);
    return g;
}

} // namespace

// With no setup, the grid is one cell whose sources and destinations are the unit square's
// corners, listed top-left, top-right, bottom-left, bottom-right.
TEST(HomoGrid, DefaultIsTheUnitSquare) {
    const qzHomoGrid g;
    ASSERT_EQ(g.getNumPoints(), 4);
    const ofVec2f corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(g.getPoint(k).first, corners[k]);
        EXPECT_EQ(g.getPoint(k).second, corners[k]);
    }
    EXPECT_EQ(g.getTotalRows(), 1);
    EXPECT_EQ(g.getTotalCols(), 1);
    EXPECT_EQ(g.getTopLeftIndex(), 0);
    EXPECT_EQ(g.getTopRightIndex(), 1);
    EXPECT_EQ(g.getBottomLeftIndex(), 2);
    EXPECT_EQ(g.getBottomRightIndex(), 3);
    // The inverse is compared exactly with the default matrix, while the forward homography only
    // needs to be near identity.
    EXPECT_EQ(g.getInverseHomography(), ofMatrix4x4());
    const ofMatrix4x4 h = g.getHomography();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(h(r, c), r == c ? 1 : 0, EPS) << r << "," << c;
    expectInvariants(g);
}

// Each case gives the size, the overlap, the target rectangle and the border counts that countFor
// must yield. For example, 3x5 with left 0.5 gives ceil(0.25 / 0.2) = 2.
TEST(HomoGrid, SetupLaysInnerDestinationsOnTheRectangleAndBordersOutside) {
    const struct {
        int rows, cols;
        qzHomoOverlap overlap;
        ofRectangle rect;
        Counts counts;
    } cases[] = {
        {2, 3, {0, 0, 0, 0}, UNIT, {0, 0, 0, 0}},
        {1, 1, {0.3f, 0, 0, 0}, UNIT, {1, 0, 0, 0}},
        {4, 4, {0.2f, 0.6f, 0.3f, 1.0f}, UNIT, {1, 2, 1, 2}},
        {2, 2, {1, 1, 1, 1}, UNIT, {1, 1, 1, 1}},
        {3, 5, {0.5f, 0.25f, 0.7f, 0.1f}, {10, 20, 300, 200}, {2, 1, 2, 1}},
        {8, 1, {0, 0, 0.05f, 0.75f}, {-1, 2, 0.5f, 4}, {0, 0, 1, 3}},
    };
    // SCOPED_TRACE names the case in any failure from the helpers as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " " + str(c.overlap));
        const qzHomoGrid g = makeGrid(c.rows, c.cols, c.overlap, c.rect);
        EXPECT_EQ(g.getRows(), c.rows);
        EXPECT_EQ(g.getCols(), c.cols);
        EXPECT_EQ(str(countsOf(g)), str(c.counts));
        EXPECT_EQ(g.getOverlap().left, c.overlap.left);
        expectInvariants(g);
        expectOnHomography(g);
        // The tolerance grows with the larger rectangle side, because destinations are in
        // rectangle units.
        const float tol = 1e-5f * std::max(c.rect.width, c.rect.height);
        for (int i = 0; i <= c.rows; ++i) {
            for (int j = 0; j <= c.cols; ++j) {
                // Inner destinations divide the rectangle evenly, offset in the grid by the border
                // counts. In the 300 x 200 case, inner column 2 of 5 lands at x = 10 + 300 * 2 / 5
                // = 130.
                const ofVec2f expected(c.rect.x + c.rect.width * j / c.cols,
                                       c.rect.y + c.rect.height * i / c.rows);
                EXPECT_TRUE(g.getPoint(c.counts.top + i, c.counts.left + j).second.match(expected, tol));
            }
        }
        // The outermost border lines lie half the overlap outside the rectangle.
        const ofVec2f outerTopLeft = g.getPoint(0, 0).second;
        // Half of each side's overlap, scaled by the rectangle's width or height, lies beyond the
        // rectangle. For example, left overlap 0.5 on width 300 puts the outer line at 10 - 75 =
        // -65.
        const ofVec2f outerBottomRight = g.getPoint(g.getTotalRows(), g.getTotalCols()).second;
        EXPECT_NEAR(outerTopLeft.x, c.rect.x - c.overlap.left / 2 * c.rect.width, tol);
        EXPECT_NEAR(outerTopLeft.y, c.rect.y - c.overlap.top / 2 * c.rect.height, tol);
        EXPECT_NEAR(outerBottomRight.x, c.rect.x + (1 + c.overlap.right / 2) * c.rect.width, tol);
        EXPECT_NEAR(outerBottomRight.y, c.rect.y + (1 + c.overlap.bottom / 2) * c.rect.height, tol);
    }
}

// 2x3 with no overlap has 3 x 4 = 12 points. Index 6 is row 1, column 2 in rows of 4, returned as
// the same object, and its source equals its destination.
TEST(HomoGrid, SmallGridsHaveTheExpectedPoints) {
    const qzHomoGrid plain = makeGrid(2, 3, {0, 0, 0, 0});
    ASSERT_EQ(plain.getNumPoints(), 12);
    EXPECT_EQ(&plain.getPoint(1, 2), &plain.getPoint(6));
    EXPECT_TRUE(plain.getPoint(6).second.match({2.0f / 3, 0.5f}, EPS));
    EXPECT_TRUE(plain.getPoint(6).first.match({2.0f / 3, 0.5f}, EPS));

    // Left overlap 0.3 on one cell adds one border column: 2 rows of 3 points. Destinations put
    // that column at -0.15 and the inner square at 0..1, while sources squeeze all three into
    // 0..1.
    qzHomoGrid left = makeGrid(1, 1, {0.3f, 0, 0, 0});
    ASSERT_EQ(left.getNumPoints(), 6);
    const float sourceX[] = {0, 0.15f / 1.15f, 1}, destinationX[] = {-0.15f, 0, 1};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(left.getPoint(i, j).first.x, sourceX[j], EPS);
            EXPECT_NEAR(left.getPoint(i, j).second.x, destinationX[j], EPS);
            EXPECT_NEAR(left.getPoint(i, j).first.y, i, EPS);
        }
    }
    // With a single inner cell, every inner point is a corner; only the border column (indices 0
    // and 3) is not.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(left.isCornerIndex(k), k != 0 && k != 3) << k;

    // Back to no overlap: the border column goes, sources equal destinations again.
    left.update(qzHomoOverlap());
    // update to zero overlap removes the border column, so 4 points remain and sources again equal
    // destinations.
    ASSERT_EQ(left.getNumPoints(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(left.getPoint(k).first.match(left.getPoint(k).second, EPS)) << k;
    expectInvariants(left);
}

// Same overlap: no border line is added or placed again.
TEST(HomoGrid, UpdateWithTheSameOverlapKeepsDestinationsAndRefreshesTheRest) {
    qzHomoGrid g = makeGrid(3, 2, {0.4f, 0.2f, 0.6f, 0.8f});
    const Counts before = countsOf(g);
    // The corner destination is moved without calling updateHomography, so only update can refit
    // it.
    g.getPoint(g.getTopRightIndex()).second += ofVec2f(0.1f, -0.05f); // a moved corner, not yet fitted
    g.getPoint(5).first = ofVec2f(7, 7);                              // a damaged source
    std::vector<ofVec2f> destinations;
    for (int k = 0; k < g.getNumPoints(); ++k)
        destinations.push_back(g.getPoint(k).second);
    // update is passed the overlap the grid already reports.
    g.update(g.getOverlap());
    EXPECT_EQ(str(countsOf(g)), str(before));
    // Every destination survives exactly, including the moved corner and the border lines, while
    // the broken source is rebuilt so the lattice invariant holds.
    for (int k = 0; k < g.getNumPoints(); ++k)
        EXPECT_EQ(g.getPoint(k).second, destinations[k]) << k;
    expectInvariants(g); // sources recomputed, homography fitted to the moved corner
}

// Overlap changes on a 4 x 4 grid (cell 0.25) with a dragged inner point: growing, shrinking,
// keeping the count, zeroing and starting from zero, each side alone and all together.
TEST(HomoGrid, BorderPassesForEveryKindOfChange) {
    // Border counts at cell 0.25 of the overlaps used.
    auto count = [](float v) { return countFor(v, 4); };
    // A change of one side's overlap, from one value to another.
    struct Change {
        const char* kind;
        float from, to;
    };
    // At cell 0.25: 0.2 and 0.3 both need 1 line, 0.6 and 1.0 need 2, and 0.1 needs 1. So "same
    // count" keeps the line count while changing the value, and "widest" goes from 1 to 2 lines.
    const Change changes[] = {{"grow", 0.2f, 0.6f},  {"grow from zero", 0, 0.6f}, {"shrink", 0.6f, 0.2f},
                              {"zero", 0.6f, 0},     {"same count", 0.2f, 0.3f},  {"unchanged", 0.3f, 0.3f},
                              {"widest", 0.1f, 1.0f}};
    struct Case {
        std::string label;
        qzHomoOverlap from, to;
    };
    std::vector<Case> cases;
    const char* sides[] = {"left", "right", "top", "bottom"};
    for (const Change& ch : changes) {
        for (int s = 0; s < 4; ++s) {
            // The other sides keep a fixed mix of overlaps (0.1, 0.2, 0.3, 0), in the order left,
            // right, top, bottom that the four-value overlap uses elsewhere here.
            float f[4] = {0.1f, 0.2f, 0.3f, 0.0f}, t[4] = {0.1f, 0.2f, 0.3f, 0.0f};
            f[s] = ch.from;
            t[s] = ch.to;
            cases.push_back(
                {std::string(sides[s]) + " " + ch.kind, {f[0], f[1], f[2], f[3]}, {t[0], t[1], t[2], t[3]}});
        }
    }
    // All-side cases move every side at once, including 0 to nonzero and back, and a mix where
    // some sides grow while others shrink.
    cases.push_back({"all grow", {0.2f, 0.1f, 0.3f, 0.2f}, {0.6f, 1.0f, 0.9f, 0.7f}});
    cases.push_back({"all shrink", {0.6f, 1.0f, 0.9f, 0.7f}, {0.2f, 0.1f, 0.3f, 0.2f}});
    cases.push_back({"all zero", {0.6f, 1.0f, 0.9f, 0.7f}, {0, 0, 0, 0}});
    cases.push_back({"all from zero", {0, 0, 0, 0}, {0.6f, 1.0f, 0.9f, 0.7f}});
    cases.push_back({"mixed", {0.2f, 0.6f, 0.3f, 0}, {0.6f, 0.2f, 0, 0.9f}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh grid for each case, so no drag carries over between cases.
        qzHomoGrid g = makeGrid(4, 4, c.from);
        const Counts old = countsOf(g);
        // Drag an inner point off the homography; it must keep its destination.
        qzHomoGrid::Point& dragged = g.getPoint(old.top + 2, old.left + 1);
        dragged.second += ofVec2f(0.03f, -0.02f);
        const ofVec2f draggedDestination = dragged.second;
        // Inner corners, recorded before the update so they can be compared after the border lines
        // are rebuilt.
        const ofVec2f topLeft = g.getTopLeftPoint().second, bottomRight = g.getBottomRightPoint().second;

        g.update(c.to);
        const Counts now = countsOf(g);
        EXPECT_EQ(str(now),
                  str(Counts{count(c.to.left), count(c.to.right), count(c.to.top), count(c.to.bottom)}));
        expectInvariants(g);
        // The dragged point's flat index in the new layout, recomputed from the new border counts
        // and row stride.
        const int draggedIndex = (now.top + 2) * (g.getTotalCols() + 1) + now.left + 1;
        EXPECT_EQ(g.getPoint(draggedIndex).second, draggedDestination);
        // Corners on a re-placed edge line come back through the exact fit.
        EXPECT_TRUE(g.getTopLeftPoint().second.match(topLeft, EPS));
        EXPECT_TRUE(g.getBottomRightPoint().second.match(bottomRight, EPS));
        // Every point except the dragged one, including kept and newly placed border lines, must
        // lie on the refitted homography.
        expectOnHomography(g, {draggedIndex});
    }
}

// Which border lines keep their destinations on a side whose overlap changes (8 columns,
// cell 1/8): only appended lines, the new outermost line and, when growing, the previous
// outermost line are placed again.
TEST(HomoGrid, KeptBorderLinesKeepDraggedDestinations) {
    // Each case drags one left-border column of row 1 and states whether its destination must
    // survive the overlap change.
    const struct {
        float from, to;
        int draggedColumn; // grid column before the change
        bool kept;
    } cases[] = {
        // 0.6 gives 3 border columns (0 outermost), 0.9 gives 4, 0.3 gives 2, 0.7 gives 3.
        {0.6f, 0.9f, 0, false}, {0.6f, 0.9f, 1, true}, {0.6f, 0.9f, 2, true},  {0.6f, 0.7f, 0, false},
        {0.6f, 0.7f, 1, true},  {0.6f, 0.7f, 2, true}, {0.6f, 0.3f, 1, false}, {0.6f, 0.3f, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " column " +
                     std::to_string(c.draggedColumn));
        // Overlap is on the left only, so only border columns move in the layout.
        qzHomoGrid g = makeGrid(2, 8, {c.from, 0, 0, 0});
        const int oldLeft = countsOf(g).left;
        // The point is dragged before update, without refitting.
        g.getPoint(1, c.draggedColumn).second += ofVec2f(-0.01f, 0.02f);
        const ofVec2f moved = g.getPoint(1, c.draggedColumn).second;
        g.update({c.to, 0, 0, 0});
        expectInvariants(g);
        // The same line shifts by the change in left count. For 0.6 to 0.9, column 1 becomes 1 + 4
        // - 3 = 2. For 0.6 to 0.3, column 1 becomes 0, the new outermost line, which is placed
        // again.
        const int newColumn = c.draggedColumn + countsOf(g).left - oldLeft;
        ASSERT_GE(newColumn, 0);
        if (c.kept) {
            EXPECT_EQ(g.getPoint(1, newColumn).second, moved);
        } else {
            // A re-placed line loses the drag, and then the whole grid agrees with the homography
            // again.
            EXPECT_NE(g.getPoint(1, newColumn).second, moved);
            expectOnHomography(g);
        }
    }
}

// For each side in turn, the overlap goes from 0 to 0.4 and back to 0, with the side's edge
// midpoint nudged off the edge before each update.
TEST(HomoGrid, EdgeLineReturnsOntoTheEdgeWhenItsSideStartsOrStopsOverlapping) {
    for (const qzHomoOverlap::BorderType side : {qzHomoOverlap::LEFT_BORDER, qzHomoOverlap::RIGHT_BORDER,
                                                 qzHomoOverlap::TOP_BORDER, qzHomoOverlap::BOTTOM_BORDER}) {
        // The side's enum name labels the failures.
        SCOPED_TRACE(ofToString(ofxEnum<qzHomoOverlap::BorderType>(side)));
        qzHomoGrid g = makeGrid(2, 2, {0, 0, 0, 0});
        // A perspective: move two corners, then fit.
        g.getTopRightPoint().second = ofVec2f(1.2f, -0.1f);
        g.getBottomLeftPoint().second = ofVec2f(0.1f, 0.9f);
        g.updateHomography();
        const ofVec2f corners[] = {g.getTopLeftPoint().second, g.getTopRightPoint().second,
                                   g.getBottomLeftPoint().second, g.getBottomRightPoint().second};
        // The edge midpoint of that side, and the two corners it lies between.
        auto edgePoint = [&](qzHomoGrid& grid) -> qzHomoGrid::Point& {
            // In a 2x2 inner grid, inner index 1 is the middle line, so each branch returns the
            // midpoint of that side's inner edge, whatever the border counts are.
            const Counts n = countsOf(grid);
            switch (side) {
            case qzHomoOverlap::LEFT_BORDER:
                return grid.getPoint(n.top + 1, n.left);
            case qzHomoOverlap::RIGHT_BORDER:
                return grid.getPoint(n.top + 1, n.left + 2);
            case qzHomoOverlap::TOP_BORDER:
                return grid.getPoint(n.top, n.left + 1);
            default:
                return grid.getPoint(n.top + 2, n.left + 1);
            }
        };
        // a and b index the recorded corners (0 top-left, 1 top-right, 2 bottom-left, 3
        // bottom-right). Left runs 0 to 2, right 3 to 1, top 0 to 1 and bottom 3 to 2.
        const int a = side == qzHomoOverlap::RIGHT_BORDER || side == qzHomoOverlap::BOTTOM_BORDER ? 3 : 0;
        const int b = side == qzHomoOverlap::LEFT_BORDER || side == qzHomoOverlap::BOTTOM_BORDER ? 2 : 1;
        // A zero cross product means the point lies on the corners' line. A dot product strictly
        // between 0 and |ab|² means it lies between them, excluding both ends.
        auto expectOnEdge = [&](const ofVec2f& p) {
            const ofVec2f ab = corners[b] - corners[a], ap = p - corners[a];
            EXPECT_NEAR(ab.x * ap.y - ab.y * ap.x, 0, 1e-5);
            EXPECT_GT(ap.dot(ab), 0);
            EXPECT_LT(ap.dot(ab), ab.dot(ab));
        };
        // 0.4 makes the side start overlapping and 0.0 stops it. Each time, the nudged midpoint
        // must return onto the edge while all four inner corners stay put.
        for (float value : {0.4f, 0.0f}) {
            edgePoint(g).second += ofVec2f(0.05f, 0.05f);
            qzHomoOverlap o = g.getOverlap();
            o.set(side, value);
            g.update(o);
            expectInvariants(g);
            expectOnEdge(edgePoint(g).second);
            EXPECT_TRUE(g.getTopLeftPoint().second.match(corners[0], EPS));
            EXPECT_TRUE(g.getTopRightPoint().second.match(corners[1], EPS));
            EXPECT_TRUE(g.getBottomLeftPoint().second.match(corners[2], EPS));
            EXPECT_TRUE(g.getBottomRightPoint().second.match(corners[3], EPS));
        }
    }
}

// All four inner corners are moved to a non-parallelogram quadrilateral, so the fitted map needs
// perspective terms.
TEST(HomoGrid, HomographyFitsFourCornersExactlyInTheKitMatrixForm) {
    qzHomoGrid g = makeGrid(2, 2, {0.2f, 0.1f, 0.3f, 0});
    const ofVec2f targets[] = {{0.1f, 0.05f}, {0.95f, -0.1f}, {-0.05f, 1.1f}, {1.2f, 0.9f}};
    g.getTopLeftPoint().second = targets[0];
    g.getTopRightPoint().second = targets[1];
    g.getBottomLeftPoint().second = targets[2];
    g.getBottomRightPoint().second = targets[3];
    g.updateHomography();
    const ofMatrix4x4 h = g.getHomography();
    // Column three and row three are those of a 2-D transform; perspective terms in column 3.
    for (const auto& rc : {std::pair{0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 3}, {3, 2}})
        EXPECT_EQ(h(rc.first, rc.second), 0);
    // The z row and column stay those of identity.
    EXPECT_EQ(h(2, 2), 1);
    // At least one perspective term is nonzero, because the four targets are no affine image of a
    // rectangle.
    EXPECT_TRUE(h(0, 3) != 0 || h(1, 3) != 0);
    const int corners[] = {g.getTopLeftIndex(), g.getTopRightIndex(), g.getBottomLeftIndex(),
                           g.getBottomRightIndex()};
    for (int k = 0; k < 4; ++k) {
        const ofVec2f src = g.getPoint(corners[k]).first;
        EXPECT_TRUE(qzHomoGrid::projectPoint(src, h).match(targets[k], 1e-5f)) << k;
        // The kit's row-vector product gives the same point.
        const ofVec4f p = ofVec4f(src.x, src.y, 0, 1) * h;
        EXPECT_TRUE(ofVec2f(p.x / p.w, p.y / p.w).match(targets[k], 1e-5f)) << k;
        // The inverse homography must take each target back to its source within 1e-5.
        EXPECT_TRUE(qzHomoGrid::projectPoint(targets[k], g.getInverseHomography()).match(src, 1e-5f)) << k;
    }
}

// All four inner corners are collapsed onto one point, or onto a NaN, so the homography fit has no
// valid solution.
TEST(HomoGrid, DegenerateCornersDoNotBreakTheGrid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const ofVec2f spot : {ofVec2f(0.5f, 0.5f), ofVec2f(nan, 0)}) {
        qzHomoGrid g = makeGrid(2, 2, {0.2f, 0.2f, 0.2f, 0.2f});
        for (int index :
             {g.getTopLeftIndex(), g.getTopRightIndex(), g.getBottomLeftIndex(), g.getBottomRightIndex()})
            g.getPoint(index).second = spot;
        g.updateHomography();
        g.update({0.6f, 0, 0.4f, 1});
        g.subdivideRows();
        g.subdivideColumns();
        // On the 4x4 grid after both splits: left ceil(0.3 / 0.25) = 2, right 0, top ceil(0.2 /
        // 0.25) = 1, bottom ceil(0.5 / 0.25) = 2. So the layout is still driven by the overlap
        // alone.
        EXPECT_EQ(str(countsOf(g)), str(Counts{2, 0, 1, 2}));
        // The point count still matches the layout, so a failed fit did not corrupt the point
        // list.
        EXPECT_EQ(g.getNumPoints(), (g.getTotalRows() + 1) * (g.getTotalCols() + 1));
    }
}

// The mesh's choice between two triangles per cell and the full sub-division: only a map that
// is a scale and a shift to float precision in every cell counts.
TEST(HomoGrid, OnlyAScaleAndShiftToFloatPrecisionInEveryCellCountsAsAxisAlignedAffine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Moves one inner corner's destination by d and estimates the homography again.
    const auto cornerMoved = [](qzHomoGrid g, ofVec2f d) {
        g.getBottomRightPoint().second += d;
        g.updateHomography();
        return g;
    };
    // A rotation with cosine 0.8 and sine 0.6, plus a shift, applied to every destination before
    // refitting.
    const auto rotated = [](qzHomoGrid g) {
        for (int i = 0; i < g.getNumPoints(); ++i) {
            const ofVec2f p = g.getPoint(i).second;
            g.getPoint(i).second = ofVec2f(0.8f * p.x - 0.6f * p.y + 0.3f, 0.6f * p.x + 0.8f * p.y - 0.2f);
        }
        g.updateHomography();
        return g;
    };
    // Adding a stride of totalCols + 1 and then one more reaches the inner point diagonally below
    // and right of the top-left corner. No refit follows, so that point alone leaves the
    // homography.
    const auto innerMoved = [](qzHomoGrid g, ofVec2f d) {
        g.getPoint(g.getTopLeftIndex() + g.getTotalCols() + 2).second += d; // an inner point
        return g;
    };
    const auto degenerate = [](qzHomoGrid g, ofVec2f spot) {
        for (int index :
             {g.getTopLeftIndex(), g.getTopRightIndex(), g.getBottomLeftIndex(), g.getBottomRightIndex()})
            g.getPoint(index).second = spot;
        g.updateHomography();
        return g;
    };
    // x → 1 - x is a negative scale along x, still only a scale and a shift.
    const auto mirrored = [](qzHomoGrid g) {
        for (int i = 0; i < g.getNumPoints(); ++i)
            g.getPoint(i).second.x = 1.0f - g.getPoint(i).second.x;
        g.updateHomography();
        return g;
    };
    // A one-cell grid on a small rectangle, used below to show that even a 1e-6 corner shift
    // counts as not affine.
    const qzHomoGrid tile = makeGrid(1, 1, {}, ofRectangle(0.0625f, 0.5625f, 0.0625f, 0.0625f));
    const qzHomoGrid bands = makeGrid(3, 3, {0.2f, 0.2f, 0.2f, 0.2f}, ofRectangle(0.1f, 0.2f, 0.5f, 0.3f));
    const struct {
        const char* label;
        qzHomoGrid grid;
        bool affine;
    } cases[] = {
        {"the unit square", qzHomoGrid(), true},
        {"a tile", tile, true},
        {"bands and inner points", bands, true},
        {"mirrored", mirrored(bands), true},
        {"turned", rotated(bands), false},
        {"a corner a thousandth off", cornerMoved(bands, {1e-3f, 0}), false},
        {"a corner a millionth off", cornerMoved(tile, {0, 1e-6f}), false},
        {"an inner point moved", innerMoved(bands, {1e-4f, 0}), false},
        {"an inner point moved a little", innerMoved(mirrored(bands), {0, 1e-5f}), false},
        {"corners on one spot", degenerate(bands, {0.5f, 0.5f}), false},
        {"corners not a number", degenerate(bands, {nan, 0}), false},
    };
    // The whole grid is queried, so border lines and inner points both take part.
    for (const auto& c : cases)
        EXPECT_EQ(c.grid.isAxisAlignedAffine(), c.affine) << c.label;
}

// Each matrix is used as a row-vector transform, with translation in the last row and w taken from
// the last column.
TEST(HomoGrid, ProjectPointDividesUnlessWIsExactlyZero) {
    const ofMatrix4x4 identity;
    // Scales x by 2 and y by 3, then shifts by (1, -1): (1, 2) maps to (3, 5).
    const ofMatrix4x4 affine(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 1, -1, 0, 1);
    // With w = x + 1, the point (1, 4) divides by 2 to give (0.5, 2). At x = -1, w is exactly 0
    // and the undivided point comes back.
    const ofMatrix4x4 perspective(1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); // w = x + 1
    // (1, 1) gives x = 2 + 1 + 3 = 6 and y = 1 + 2 + 4 = 7, returned undivided because w is 0.
    const ofMatrix4x4 zeroW(2, 1, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0, 3, 4, 0, 0);       // w = 0 everywhere
    const struct {
        const char* label;
        const ofMatrix4x4& m;
        ofVec2f p, expected;
    } cases[] = {
        {"identity", identity, {0.3f, -2}, {0.3f, -2}}, {"affine", affine, {1, 2}, {3, 5}},
        {"w = 2", perspective, {1, 4}, {0.5f, 2}},      {"w = 0 on its line", perspective, {-1, 4}, {-1, 4}},
        {"w = 0 everywhere", zeroW, {1, 1}, {6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(qzHomoGrid::projectPoint(c.p, c.m).match(c.expected, EPS))
            << qzHomoGrid::projectPoint(c.p, c.m);
    }
}

// Splitting the default grid's columns adds one column at x = 0.5, in both source and destination.
TEST(HomoGrid, SubdividingTheDefaultGridAndATopBorder) {
    qzHomoGrid g;
    g.subdivideColumns();
    EXPECT_EQ(g.getCols(), 2);
    ASSERT_EQ(g.getNumPoints(), 6);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(g.getPoint(i, 1).first.match({0.5f, float(i)}, EPS));
        EXPECT_TRUE(g.getPoint(i, 1).second.match({0.5f, float(i)}, EPS));
    }
    expectInvariants(g);

    // Top overlap 1 on 2 rows needs ceil(0.5 / 0.5) = 1 border row. The span of 1.5 puts the
    // source lines at 0, 1/3, 2/3 and 1.
    qzHomoGrid top = makeGrid(2, 1, {0, 0, 1, 0});
    EXPECT_EQ(countsOf(top).top, 1);
    const std::vector<float> before = {0, 1.0f / 3, 2.0f / 3, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(top.getPoint(i, 0).first.y, before[i], EPS) << i;
    // Four rows make the cell 0.25, so the top needs ceil(0.5 / 0.25) = 2 rows. That gives 7
    // source lines at sixths, each earlier line among them.
    top.subdivideRows();
    EXPECT_EQ(top.getRows(), 4);
    EXPECT_EQ(countsOf(top).top, 2);
    const std::vector<float> after = {0, 1.0f / 6, 1.0f / 3, 0.5f, 2.0f / 3, 5.0f / 6, 1};
    ASSERT_EQ(top.getTotalRows() + 1, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(top.getPoint(i, 0).first.y, after[i], EPS) << i;
    expectInvariants(top);
}

// A subdivided grid is the grid set up at the new size: the same counts, points and
// destinations; every earlier point stays as it was. The overlaps include outermost border
// gaps of exactly one new cell, where a float comparison of the gap would add stray lines.
TEST(HomoGrid, SubdivisionsMatchAFreshGridOfTheNewSize) {
    // Each case lists the starting size and overlap, a split sequence, and the size and border
    // counts expected at the end.
    const struct {
        int rows, cols;
        qzHomoOverlap overlap;
        const char* steps; // R: subdivideRows, C: subdivideColumns
        int rowsAfter, colsAfter;
        Counts counts;
    } cases[] = {
        {1, 1, {0, 0, 0.05f, 0.75f}, "RRR", 8, 1, {0, 0, 1, 3}},
        {1, 1, {0.75f, 0.05f, 0, 0}, "CCC", 1, 8, {3, 1, 0, 0}},
        {1, 1, {0, 0, 0.75f, 0.05f}, "RRR", 8, 1, {0, 0, 3, 1}},
        {1, 1, {0, 0, 0.25f, 0.5f}, "RRR", 8, 1, {0, 0, 1, 2}},
        {1, 1, {0.5f, 0.25f, 0, 0}, "CCC", 1, 8, {2, 1, 0, 0}},
        {3, 3, {0.5f, 0.5f, 1.0f / 6, 0.75f}, "RCRC", 12, 12, {3, 3, 1, 5}},
        {2, 2, {0.75f, 0.25f, 0.5f, 1}, "RCRCRC", 16, 16, {6, 2, 4, 8}},
        {1, 3, {0.3f, 0, 0, 0.9f}, "RCRCR", 8, 12, {2, 0, 0, 4}},
        {2, 1, {0, 0, 1, 0}, "R", 4, 1, {0, 0, 2, 0}},
        {1, 1, {0, 0, 0, 0}, "RC", 2, 2, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " " + str(c.overlap) + " " +
                     c.steps);
        qzHomoGrid g = makeGrid(c.rows, c.cols, c.overlap);
        // Applies the splits in the order given, checking invariants after every one.
        for (const char* s = c.steps; *s; ++s) {
            // A copy of the grid before the split, to compare against afterwards.
            const qzHomoGrid before = g;
            if (*s == 'R')
                g.subdivideRows();
            else
                g.subdivideColumns();
            expectInvariants(g);
            // Earlier points are an ordered subsequence of the new list, unchanged.
            int k = 0;
            // One pass over the new list advances k each time the next earlier point appears with
            // exactly equal source and destination. All earlier points matched means they appear
            // in order and unchanged.
            for (int n = 0; n < g.getNumPoints() && k < before.getNumPoints(); ++n) {
                if (g.getPoint(n).first == before.getPoint(k).first &&
                    g.getPoint(n).second == before.getPoint(k).second)
                    ++k;
            }
            EXPECT_EQ(k, before.getNumPoints()) << "after step " << *s;
        }
        EXPECT_EQ(g.getRows(), c.rowsAfter);
        EXPECT_EQ(g.getCols(), c.colsAfter);
        EXPECT_EQ(str(countsOf(g)), str(c.counts));
        // After all the splits, the grid must match one set up directly at the final size with the
        // same overlap.
        expectSamePoints(g, makeGrid(c.rowsAfter, c.colsAfter, c.overlap), 1e-5f);
    }
}

// Overlap 0.3 on 2 cells gives one border line per side, from ceil(0.15 / 0.5) = 1.
TEST(HomoGrid, SubdivisionsKeepDraggedPointsAndPlaceNewOnesThroughTheHomography) {
    qzHomoGrid g = makeGrid(2, 2, {0.3f, 0.3f, 0.3f, 0.3f});
    const Counts n = countsOf(g);
    // Inner (1, 1) is the centre; after splitting rows and columns, it becomes inner (2, 2).
    g.getPoint(n.top + 1, n.left + 1).second = ofVec2f(0.6f, 0.4f); // the dragged centre
    g.subdivideRows();
    g.subdivideColumns();
    const Counts m = countsOf(g);
    const qzHomoGrid::Point& centre = g.getPoint(m.top + 2, m.left + 2);
    EXPECT_EQ(centre.second, ofVec2f(0.6f, 0.4f));
    // Every point other than the centre, old or new, lies on the homography.
    expectOnHomography(g, {(m.top + 2) * (g.getTotalCols() + 1) + m.left + 2});
}

// The first grid is split before setup is called again, so any leftover of that earlier state
// would show against a fresh grid.
TEST(HomoGrid, SetupAgainWithAStoredOverlapStaysConsistent) {
    const qzHomoOverlap first(0.4f, 0.2f, 0.6f, 0.1f), second(0, 0.8f, 0.6f, 0);
    for (const qzHomoOverlap& next : {first, second, qzHomoOverlap()}) {
        SCOPED_TRACE(str(next));
        qzHomoGrid g = makeGrid(2, 3, first);
        g.subdivideRows();
        // setup takes new sizes, overlap and rectangle, replacing everything the earlier grid
        // held.
        g.setup(3, 5, next, {0, 0, 2, 1});
        expectInvariants(g);
        expectSamePoints(g, makeGrid(3, 5, next, {0, 0, 2, 1}), 1e-5f);
    }
}

// A refused size must leave the grid exactly as it was: same sizes, overlap and every point.
TEST(HomoGrid, SizesBeyondTheLimitsAreRefused) {
    // With overlap 0.5 on every side a grid has (r + 2 ceil(r / 4) + 1) x (c + 2 ceil(c / 4) + 1)
    // points.
    const struct {
        int rows, cols;
        bool accepted;
    } sizes[] = {
        {0, 1, false},       {1, 0, false},       {-1, -1, false},
        {INT_MIN, 3, false}, {INT_MAX, 2, false}, {INT_MAX, INT_MAX, false},
        {64, 64, false},  // 97 x 97 points
        {1500, 1, false}, // 2251 x 4
        {32, 32, true},      {1024, 1, true},     {1, 1024, true},
    };
    // A small grid with overlap, used as the prior state for each attempt.
    const qzHomoGrid reference = makeGrid(2, 3, {0.2f, 0, 0.4f, 0});
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        qzHomoGrid g = reference;
        g.setup(s.rows, s.cols, {0.5f, 0.5f, 0.5f, 0.5f}, UNIT);
        if (s.accepted) {
            EXPECT_EQ(g.getRows(), s.rows);
            EXPECT_EQ(g.getCols(), s.cols);
            // An accepted grid stays within the shared point limit.
            EXPECT_LE(g.getNumPoints(), qzMappingLimits::MAX_POINTS);
        } else {
            EXPECT_EQ(g.getRows(), 2);
            EXPECT_EQ(g.getCols(), 3);
            EXPECT_EQ(g.getOverlap().top, 0.4f);
            ASSERT_EQ(g.getNumPoints(), reference.getNumPoints());
            for (int k = 0; k < g.getNumPoints(); ++k) {
                EXPECT_EQ(g.getPoint(k).first, reference.getPoint(k).first);
                EXPECT_EQ(g.getPoint(k).second, reference.getPoint(k).second);
            }
        }
    }

    // Repeated splits stop where the next one would pass the limit.
    qzHomoGrid g;
    int accepted = 0;
    // Each accepted row split doubles the rows: 1, 2, 4, and on up to 4096, which is 12 splits out
    // of 40 attempts.
    for (int k = 0; k < 40; ++k)
        accepted += g.subdivideRows() ? 1 : 0;
    EXPECT_EQ(accepted, 12);
    EXPECT_EQ(g.getRows(), 4096); // 4097 x 2 points; 8193 x 2 would pass the limit
    // Splitting columns now would make 4097 x 3 points and is refused, returning false with the
    // grid unchanged.
    EXPECT_FALSE(g.subdivideColumns());
    EXPECT_EQ(g.getCols(), 1);
    EXPECT_EQ(g.getNumPoints(), (g.getTotalRows() + 1) * (g.getTotalCols() + 1));
}

// The loader and the editing side decide from pointCount before a grid exists: it must be what
// setup, update and the subdivisions then make.
TEST(HomoGrid, PointCountIsWhatTheGridBecomes) {
    // The overlaps cover none, single sides, all sides at full overlap, and a different value on
    // each side.
    const qzHomoOverlap overlaps[] = {
        {0, 0, 0, 0}, {0.3f, 0, 0.05f, 0.7f}, {1, 1, 1, 1}, {0.1f, 0.2f, 0.3f, 0.4f}};
    for (const qzHomoOverlap& o : overlaps) {
        for (int rows : {1, 2, 3, 8, 13}) {
            for (int cols : {1, 4, 7}) {
                SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
                qzHomoGrid g;
                g.setup(rows, cols, o, UNIT);
                // The counts come from setup, then from each split, then from a grid set up plain
                // and given the overlap through update. Each must equal what pointCount predicts.
                EXPECT_EQ(qzHomoGrid::pointCount(rows, cols, o), g.getNumPoints());
                qzHomoGrid split = g;
                ASSERT_TRUE(split.subdivideRows());
                EXPECT_EQ(qzHomoGrid::pointCount(2 * rows, cols, o), split.getNumPoints());
                ASSERT_TRUE(split.subdivideColumns());
                EXPECT_EQ(qzHomoGrid::pointCount(2 * rows, 2 * cols, o), split.getNumPoints());
                qzHomoGrid plain;
                plain.setup(rows, cols, {0, 0, 0, 0}, UNIT);
                plain.update(o);
                EXPECT_EQ(qzHomoGrid::pointCount(rows, cols, o), plain.getNumPoints());
            }
        }
    }
    // Zero rows yields no points.
    EXPECT_EQ(qzHomoGrid::pointCount(0, 5, {0, 0, 0, 0}), 0);
}
