// qzHomoGrid: layout of sources, border rows and columns, homography, subdivisions.
// Sections: helpers | construction and set-up | update steps | homography | subdivisions.
// Everything is single precision, as the border counts depend on the float rounding.
#include "qzHomoGrid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <opencv2/calib3d.hpp>

namespace {

// Every step that rebuilds the points keeps one point per line crossing; a step that does not is
// a programmer mistake that later draws and saves would index past, so it stops the program,
// release builds included, naming the step.
void checkPointCount(std::size_t points, int totalRows, int totalCols, const char* function) {
    const std::size_t expected =
        static_cast<std::size_t>(totalRows + 1) * static_cast<std::size_t>(totalCols + 1);
    if (points == expected) return;
    std::fprintf(stderr, "%s: %zu grid points for %d x %d cells, expected %zu\n", function, points, totalRows,
                 totalCols, expected);
    std::abort();
}

// Border cells a side needs: (int)ceilf(overlap * 0.5 / cell).
int borderCount(float overlap, float cell) {
    return static_cast<int>(std::ceil(overlap * 0.5f / cell));
}

// Distance of the outermost border line from the inner edge: the widened area's edge.
float outerDistance(float overlap, float cell) {
    const float g = overlap * 0.5f / cell;
    const float whole = static_cast<float>(static_cast<int>(std::floor(g)));
    return (g - whole) * cell + whole * cell;
}

// Reciprocal of the widened extent along one axis, the inner part being 1.
float widenedReciprocal(float before, float after) {
    return 1.0f / (1.0f + before / 2 + after / 2);
}

// Position of grid line j (column or row) in widened units, with `before` border lines ahead
// of `inner` cells and `after` border lines behind them.
float linePosition(int j, int before, int inner, int after, float overlapBefore, float overlapAfter,
                   float cell) {
    const float edge = overlapBefore / 2;
    if (j == 0 && before > 0) return edge - outerDistance(overlapBefore, cell);
    if (j < before) return edge - static_cast<float>(before - j) * cell;
    if (j <= before + inner) return static_cast<float>(j - before) * cell + edge;
    if (j == before + inner + after && after > 0) return edge + 1 + outerDistance(overlapAfter, cell);
    return edge + 1 + static_cast<float>(j - before - inner) * cell;
}

bool sizeAccepted(int rows, int cols, const qzHomoOverlap& overlap) {
    const long long points = qzHomoGrid::pointCount(rows, cols, overlap);
    return points > 0 && points <= qzMappingLimits::MAX_POINTS;
}

} // namespace

// --- construction and set-up ---

qzHomoGrid::qzHomoGrid() {
    for (const ofVec2f p : {ofVec2f(0, 0), ofVec2f(1, 0), ofVec2f(0, 1), ofVec2f(1, 1)})
        points.emplace_back(p, p);
    homography = computeHomography();
}

void qzHomoGrid::setup(int rows_, int cols_, const qzHomoOverlap& overlap_, ofRectangle rect) {
    // Sizes come from the mapping file: refuse what no mapping may hold rather than exhaust memory.
    if (!sizeAccepted(rows_, cols_, overlap_)) return;
    rows = rows_;
    cols = cols_;
    cellHeight = 1.0f / static_cast<float>(rows);
    cellWidth = 1.0f / static_cast<float>(cols);
    leftCells = rightCells = topCells = bottomCells = 0;
    points.assign(static_cast<size_t>(rows + 1) * (cols + 1), Point());
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= cols; ++j) {
            points[i * (cols + 1) + j].second =
                ofVec2f(static_cast<float>(j) * cellWidth * rect.width + rect.x,
                        static_cast<float>(i) * cellHeight * rect.height + rect.y);
        }
    }
    // The stored overlap stays; buildBorders treats a side whose count is off as changed, so
    // a grid set up again with its own non-zero overlap regains its borders.
    update(overlap_);
}

bool qzHomoGrid::isCornerIndex(int index) const {
    return index == getTopLeftIndex() || index == getTopRightIndex() || index == getBottomLeftIndex() ||
           index == getBottomRightIndex();
}

// --- update steps ---

void qzHomoGrid::update(const qzHomoOverlap& requested) {
    // Re-clamped so that fields written directly cannot blow up the border counts.
    const qzHomoOverlap ov(requested.left, requested.right, requested.top, requested.bottom);
    layoutPoints(ov);
    const ofMatrix4x4 h = computeHomography();
    buildBorders(ov, h);
    homography = h;
    inverseHomography = h.getInverse();
    overlap = ov;
}

void qzHomoGrid::layoutPoints(const qzHomoOverlap& ov) {
    const int totalCols = getTotalCols();
    const int totalRows = getTotalRows();
    const float invW = widenedReciprocal(ov.left, ov.right);
    const float invH = widenedReciprocal(ov.top, ov.bottom);
    std::vector<float> xs(totalCols + 1);
    for (int j = 0; j <= totalCols; ++j)
        xs[j] = linePosition(j, leftCells, cols, rightCells, ov.left, ov.right, cellWidth) * invW;
    for (int i = 0; i <= totalRows; ++i) {
        const float y = linePosition(i, topCells, rows, bottomCells, ov.top, ov.bottom, cellHeight) * invH;
        for (int j = 0; j <= totalCols; ++j)
            points[i * (totalCols + 1) + j].first = ofVec2f(xs[j], y);
    }
}

qzHomoGrid::Point qzHomoGrid::borderPoint(const qzHomoOverlap& ov, qzHomoOverlap::BorderType side, int k,
                                          const Point& reference, const ofMatrix4x4& m) const {
    // Inner edge (widened units), cell size, overlap and outward direction of the side.
    struct Side {
        float base, cell, overlap;
        bool outwardsNegative, horizontal;
    };
    Side sd;
    switch (side) {
    case qzHomoOverlap::LEFT_BORDER:
        sd = {ov.left / 2, cellWidth, ov.left, true, true};
        break;
    case qzHomoOverlap::RIGHT_BORDER:
        sd = {ov.left / 2 + 1, cellWidth, ov.right, false, true};
        break;
    case qzHomoOverlap::TOP_BORDER:
        sd = {ov.top / 2, cellHeight, ov.top, true, false};
        break;
    default:
        sd = {ov.top / 2 + 1, cellHeight, ov.bottom, false, false};
        break;
    }
    const float d = k == borderCount(sd.overlap, sd.cell) ? outerDistance(sd.overlap, sd.cell)
                                                          : static_cast<float>(k) * sd.cell;
    const float a = sd.outwardsNegative ? sd.base - d : sd.base + d;
    Point p;
    if (sd.horizontal)
        p.first = ofVec2f(a * widenedReciprocal(ov.left, ov.right), reference.first.y);
    else
        p.first = ofVec2f(reference.first.x, a * widenedReciprocal(ov.top, ov.bottom));
    p.second = projectPoint(p.first, m);
    return p;
}

void qzHomoGrid::buildBorders(const qzHomoOverlap& ov, const ofMatrix4x4& m) {
    const int newLeft = borderCount(ov.left, cellWidth);
    const int newRight = borderCount(ov.right, cellWidth);
    const int newTop = borderCount(ov.top, cellHeight);
    const int newBottom = borderCount(ov.bottom, cellHeight);
    const int L = leftCells, Rc = rightCells, T = topCells, B = bottomCells;
    // A count that is off (set-up with a stored overlap) is a change too, so the passes below
    // always leave counts and points consistent.
    const bool leftChanged = ov.left != overlap.left || newLeft != L;
    const bool rightChanged = ov.right != overlap.right || newRight != Rc;
    const bool topChanged = ov.top != overlap.top || newTop != T;
    const bool bottomChanged = ov.bottom != overlap.bottom || newBottom != B;

    const int lastCol = L + cols + Rc;
    const int lastRow = T + rows + B;
    const int stride = lastCol + 1;
    const int newStride = newLeft + cols + newRight + 1;

    // Column pass: every current row, into a temporary list.
    std::vector<Point> byColumns;
    byColumns.reserve(static_cast<size_t>(lastRow + 1) * newStride);
    for (int i = 0; i <= lastRow; ++i) {
        for (int j = 0; j <= lastCol; ++j) {
            Point p = points[i * stride + j];
            if (leftChanged && j == 0) {
                for (int k = newLeft; k > L; --k)
                    byColumns.push_back(borderPoint(ov, qzHomoOverlap::LEFT_BORDER, k, p, m));
                p = borderPoint(ov, qzHomoOverlap::LEFT_BORDER, L, p, m);
            }
            if (leftChanged && j == L - newLeft)
                p = borderPoint(ov, qzHomoOverlap::LEFT_BORDER, newLeft, p, m);
            if (L - newLeft <= j && j <= L + cols + newRight) byColumns.push_back(p);
            if (rightChanged && j == lastCol) {
                byColumns.back() = borderPoint(ov, qzHomoOverlap::RIGHT_BORDER, std::min(Rc, newRight), p, m);
                for (int k = Rc + 1; k <= newRight; ++k)
                    byColumns.push_back(borderPoint(ov, qzHomoOverlap::RIGHT_BORDER, k, p, m));
            }
        }
    }
    leftCells = newLeft;
    rightCells = newRight;

    // Row pass: whole rows of the temporary list, into the point list.
    points.clear();
    points.reserve(static_cast<size_t>(newTop + rows + newBottom + 1) * newStride);
    std::vector<Point> row(newStride);
    auto appendRow = [&](qzHomoOverlap::BorderType side, int k) {
        for (const Point& q : row)
            points.push_back(borderPoint(ov, side, k, q, m));
    };
    auto replaceRow = [&](qzHomoOverlap::BorderType side, int k) {
        for (Point& q : row)
            q = borderPoint(ov, side, k, q, m);
    };
    for (int i = 0; i <= lastRow; ++i) {
        std::copy_n(byColumns.begin() + static_cast<std::ptrdiff_t>(i) * newStride, newStride, row.begin());
        if (topChanged && i == 0) {
            for (int k = newTop; k > T; --k)
                appendRow(qzHomoOverlap::TOP_BORDER, k);
            replaceRow(qzHomoOverlap::TOP_BORDER, T);
        }
        if (topChanged && i == T - newTop) replaceRow(qzHomoOverlap::TOP_BORDER, newTop);
        if (T - newTop <= i && i <= T + rows + newBottom) points.insert(points.end(), row.begin(), row.end());
        if (bottomChanged && i == lastRow) {
            const int k = std::min(B, newBottom);
            for (int c = 0; c < newStride; ++c)
                points[points.size() - newStride + c] =
                    borderPoint(ov, qzHomoOverlap::BOTTOM_BORDER, k, row[c], m);
            for (int k2 = B + 1; k2 <= newBottom; ++k2)
                appendRow(qzHomoOverlap::BOTTOM_BORDER, k2);
        }
    }
    topCells = newTop;
    bottomCells = newBottom;
    checkPointCount(points.size(), getTotalRows(), getTotalCols(), "qzHomoGrid::buildBorders");
}

// --- homography ---

ofMatrix4x4 qzHomoGrid::computeHomography() const {
    const int corners[4] = {getTopLeftIndex(), getTopRightIndex(), getBottomLeftIndex(),
                            getBottomRightIndex()};
    std::vector<cv::Point2f> src, dst;
    for (int index : corners) {
        src.emplace_back(points[index].first.x, points[index].first.y);
        dst.emplace_back(points[index].second.x, points[index].second.y);
    }
    // Method 0: plain least squares, an exact fit for four points. A degenerate layout yields
    // no estimate; the grid then holds the zero matrix (meaningless, as any estimate would be).
    float h[9] = {};
    try {
        const cv::Mat estimate = cv::findHomography(src, dst, 0, 3.0);
        if (estimate.rows == 3 && estimate.cols == 3) {
            cv::Mat h32;
            estimate.convertTo(h32, CV_32F);
            for (int i = 0; i < 9; ++i)
                h[i] = h32.at<float>(i / 3, i % 3);
        }
    } catch (const cv::Exception&) {
        // Same as no estimate: nothing may throw through the frame loop.
    }
    return ofMatrix4x4(h[0], h[3], 0, h[6], h[1], h[4], 0, h[7], 0, 0, 1, 0, h[2], h[5], 0, h[8]);
}

void qzHomoGrid::updateHomography() {
    homography = computeHomography();
    inverseHomography = homography.getInverse();
}

long long qzHomoGrid::pointCount(int rows, int cols, const qzHomoOverlap& requested) {
    if (rows < 1 || cols < 1) return 0;
    const qzHomoOverlap ov(requested.left, requested.right, requested.top, requested.bottom);
    const float cellHeight = 1.0f / static_cast<float>(rows);
    const float cellWidth = 1.0f / static_cast<float>(cols);
    const long long totalRows =
        rows + static_cast<long long>(borderCount(ov.top, cellHeight)) + borderCount(ov.bottom, cellHeight);
    const long long totalCols =
        cols + static_cast<long long>(borderCount(ov.left, cellWidth)) + borderCount(ov.right, cellWidth);
    return (totalRows + 1) * (totalCols + 1);
}

namespace {

// Whether every entry of m is finite, and its projective terms change w = x m(0,3) + y m(1,3) +
// m(3,3) by at most a few ulps of m(3,3) for |x|, |y| up to `extent`: what the estimate of an
// affine map from float corners keeps (about one ulp), and a bend far below a pixel's 1/256.
bool projectiveTermsVanish(const ofMatrix4x4& m, float extent) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.getPtr()[i])) return false;
    const float k = std::fabs(m(3, 3));
    return k > 0.0f && (std::fabs(m(0, 3)) + std::fabs(m(1, 3))) * extent <= 4.0f * FLT_EPSILON * k;
}

} // namespace

bool qzHomoGrid::isAxisAlignedAffine() const {
    const int R = getTotalRows(), C = getTotalCols();
    if (static_cast<long long>(R + 1) * (C + 1) != static_cast<long long>(points.size())) return false;
    float sources = 1.0f, destinations = 1.0f;
    for (const Point& p : points) {
        sources = std::max({sources, std::fabs(p.first.x), std::fabs(p.first.y)});
        destinations = std::max({destinations, std::fabs(p.second.x), std::fabs(p.second.y)});
    }
    if (!projectiveTermsVanish(homography, sources) ||
        !projectiveTermsVanish(inverseHomography, destinations))
        return false;
    // Turning or shearing terms within a few ulps of the destinations: every outer edge stays
    // on its pixel row or column.
    const float turn = (std::fabs(homography(1, 0)) + std::fabs(homography(0, 1))) * sources;
    if (!(turn <= 4.0f * FLT_EPSILON * destinations)) return false;
    // Points placed through the homography carry a rounding or two each; a dragged one is off
    // by far more.
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            const ofVec2f p00 = getPoint(r, c).second, p01 = getPoint(r, c + 1).second;
            const ofVec2f p10 = getPoint(r + 1, c).second, p11 = getPoint(r + 1, c + 1).second;
            float scale = 1.0f;
            for (const ofVec2f p : {p00, p01, p10, p11})
                scale = std::max({scale, std::fabs(p.x), std::fabs(p.y)});
            const ofVec2f d = p00 + p11 - p01 - p10;
            const float tolerance = 8.0f * FLT_EPSILON * scale;
            if (!(std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance)) return false;
        }
    }
    return true;
}

ofVec2f qzHomoGrid::projectPoint(const ofVec2f& p, const ofMatrix4x4& m) {
    const float x = p.x * m(0, 0) + p.y * m(1, 0) + m(3, 0);
    const float y = p.x * m(0, 1) + p.y * m(1, 1) + m(3, 1);
    const float w = p.x * m(0, 3) + p.y * m(1, 3) + m(3, 3);
    if (w != 0.0f) return ofVec2f(x / w, y / w);
    return ofVec2f(x, y);
}

// --- subdivisions ---
//
// Each border gap but the outermost is a full cell and gains its midpoint line. The outermost
// (partial) gap gains a line only when the new count calls for it: the count doubles exactly
// when that gap is more than one new cell wide. Deciding from the counts rather than from a
// float comparison of the gap with the new cell keeps the point list consistent when the gap
// is exactly one new cell wide.

namespace {

// What a gap between grid lines i and i + 1 gains: nothing, a line one new cell from the inner
// line i + 1 (before the inner grid), the midpoint, or a line one new cell from line i (after).
enum class Gap { Keep, Before, Inner, After };

// The split of one axis: new cell size, its size in source units, new border counts, and per
// gap what it gains.
struct AxisSplit {
    float cell;
    float g;
    int newBefore;
    int newAfter;
    std::vector<Gap> gaps;
};

AxisSplit planSplit(int before, int inner, int after, float overlapBefore, float overlapAfter) {
    AxisSplit split;
    split.cell = 1.0f / static_cast<float>(2 * inner);
    split.g = split.cell * widenedReciprocal(overlapBefore, overlapAfter);
    split.newBefore = borderCount(overlapBefore, split.cell);
    split.newAfter = borderCount(overlapAfter, split.cell);
    const int last = before + inner + after;
    split.gaps.assign(last, Gap::Inner);
    for (int j = 0; j < before; ++j)
        split.gaps[j] = Gap::Before;
    for (int j = before + inner; j < last; ++j)
        split.gaps[j] = Gap::After;
    // A border of b cells has b - 1 full gaps; its outermost gap splits when the count doubles.
    if (before > 0 && split.newBefore < 2 * before) split.gaps[0] = Gap::Keep;
    if (after > 0 && split.newAfter < 2 * after) split.gaps[last - 1] = Gap::Keep;
    return split;
}

// Source coordinate of the line a gap gains, between p0 (line i) and p1 (line i + 1).
float splitPosition(Gap gap, float p0, float p1, float g) {
    const float diff = p1 - p0;
    switch (gap) {
    case Gap::Before:
        return (1 - g / diff) * p1 + (g / diff) * p0;
    case Gap::After:
        return (g / diff) * p1 + (1 - g / diff) * p0;
    default:
        return 0.5f * p1 + 0.5f * p0;
    }
}

} // namespace

bool qzHomoGrid::subdivideRows() {
    if (rows > qzMappingLimits::MAX_POINTS || !sizeAccepted(2 * rows, cols, overlap)) return false;
    const AxisSplit split = planSplit(topCells, rows, bottomCells, overlap.top, overlap.bottom);
    const int lastRow = getTotalRows();
    const int stride = getTotalCols() + 1;

    std::vector<Point> result;
    result.reserve(static_cast<size_t>(split.newBefore + 2 * rows + split.newAfter + 1) * stride);
    for (int i = 0; i <= lastRow; ++i) {
        const Point* row = &points[static_cast<size_t>(i) * stride];
        result.insert(result.end(), row, row + stride);
        if (i == lastRow || split.gaps[i] == Gap::Keep) continue;
        // The gap is measured in the first column; every column shares the row's source y.
        const float y = splitPosition(split.gaps[i], row[0].first.y, row[stride].first.y, split.g);
        for (int c = 0; c < stride; ++c) {
            const ofVec2f source(row[c].first.x, y);
            result.emplace_back(source, projectPoint(source, homography));
        }
    }
    cellHeight = split.cell;
    bottomCells = split.newAfter;
    topCells = split.newBefore;
    rows = 2 * rows;
    points = std::move(result);
    checkPointCount(points.size(), getTotalRows(), getTotalCols(), "qzHomoGrid::subdivideRows");
    return true;
}

bool qzHomoGrid::subdivideColumns() {
    if (cols > qzMappingLimits::MAX_POINTS || !sizeAccepted(rows, 2 * cols, overlap)) return false;
    const AxisSplit split = planSplit(leftCells, cols, rightCells, overlap.left, overlap.right);
    const int lastCol = getTotalCols();
    const int lastRow = getTotalRows();
    const int stride = lastCol + 1;

    // The gaps are measured in the first row; every row shares the column's source x.
    std::vector<float> xs(lastCol);
    for (int j = 0; j < lastCol; ++j)
        xs[j] = splitPosition(split.gaps[j], points[j].first.x, points[j + 1].first.x, split.g);

    std::vector<Point> result;
    result.reserve(static_cast<size_t>(lastRow + 1) * (split.newBefore + 2 * cols + split.newAfter + 1));
    for (int i = 0; i <= lastRow; ++i) {
        for (int j = 0; j <= lastCol; ++j) {
            const Point& p = points[static_cast<size_t>(i) * stride + j];
            result.push_back(p);
            if (j == lastCol || split.gaps[j] == Gap::Keep) continue;
            const ofVec2f source(xs[j], p.first.y);
            result.emplace_back(source, projectPoint(source, homography));
        }
    }
    cellWidth = split.cell;
    rightCells = split.newAfter;
    leftCells = split.newBefore;
    cols = 2 * cols;
    points = std::move(result);
    checkPointCount(points.size(), getTotalRows(), getTotalCols(), "qzHomoGrid::subdivideColumns");
    return true;
}
