#pragma once
// The control-point grid of one quad: rows x cols inner cells over the region of interest,
// border cells over the outer halves of the overlap bands, and the homography of the four
// inner corners that places border and inserted points. Pure math: no GL.
#include <utility>
#include <vector>

#include "ofMatrix4x4.h"
#include "ofRectangle.h"
#include "ofVec2f.h"
#include "qzHomoOverlap.h"
#include "qzMappingLimits.h"

//! Control points in row-major order over the whole grid (border rows and columns included);
//! each pairs a source (normalised over the widened region) with a destination (normalised over
//! the quad). A value type: copies copy the point list.
class qzHomoGrid {
public:
    //! A control point: first = source, second = destination.
    using Point = std::pair<ofVec2f, ofVec2f>;

    //! The unit square as one cell, sources equal to destinations.
    qzHomoGrid();

    //! A fresh rows x cols grid whose inner destinations span rect, with borders for overlap.
    //! Refused (grid unchanged) when rows or cols is below 1 or the grid would have more than
    //! qzMappingLimits::MAX_POINTS points.
    void setup(int rows, int cols, const qzHomoOverlap& overlap, ofRectangle rect);
    //! Re-lays sources and border cells for a new overlap and re-estimates the homography.
    void update(const qzHomoOverlap& overlap);
    //! Re-estimates the homography and its inverse from the current inner corners.
    void updateHomography();
    //! Doubles the inner rows; existing points keep their place. Refused (false, unchanged)
    //! when the result would have more than qzMappingLimits::MAX_POINTS points.
    bool subdivideRows();
    //! Doubles the inner columns, as subdivideRows.
    bool subdivideColumns();

    //! Whether sources map onto destinations by a scale and a shift in each cell, to float
    //! precision: the homography's and its inverse's projective and turning terms move points by
    //! a few ulps at most over the grid, and every cell's destinations form a parallelogram (to
    //! a few ulps). A mesh then needs no sub-division: linear interpolation over two triangles
    //! is the map, and the sub-divided mesh's outer edges lie on the same pixel rows and
    //! columns. Not for a turned or sheared map: a sub-divided edge's vertices, snapped to the
    //! rasteriser's sub-pixel grid, cover a pixel here and there that a straight edge does not.
    //! False for a degenerate homography or a point list that does not fill the rows and columns.
    bool isAxisAlignedAffine() const;

    //! p as (x, y, 0, 1) times m, divided by w unless w is exactly 0.
    static ofVec2f projectPoint(const ofVec2f& p, const ofMatrix4x4& m);
    //! The points a rows x cols grid has with that overlap (clamped as update clamps it); 0
    //! below 1 x 1. What setup, update and the subdivisions produce, without building it.
    static long long pointCount(int rows, int cols, const qzHomoOverlap& overlap);

    //! The point with that index (unchecked).
    Point& getPoint(int index) { return points[index]; }
    const Point& getPoint(int index) const { return points[index]; }
    //! The point in that grid row and column (unchecked).
    Point& getPoint(int row, int col) { return points[row * stride() + col]; }
    const Point& getPoint(int row, int col) const { return points[row * stride() + col]; }
    //! The inner corner points.
    Point& getTopLeftPoint() { return points[getTopLeftIndex()]; }
    Point& getTopRightPoint() { return points[getTopRightIndex()]; }
    Point& getBottomLeftPoint() { return points[getBottomLeftIndex()]; }
    Point& getBottomRightPoint() { return points[getBottomRightIndex()]; }
    const Point& getTopLeftPoint() const { return points[getTopLeftIndex()]; }
    const Point& getTopRightPoint() const { return points[getTopRightIndex()]; }
    const Point& getBottomLeftPoint() const { return points[getBottomLeftIndex()]; }
    const Point& getBottomRightPoint() const { return points[getBottomRightIndex()]; }
    //! Indices of the inner corners.
    int getTopLeftIndex() const { return topCells * stride() + leftCells; }
    int getTopRightIndex() const { return topCells * stride() + leftCells + cols; }
    int getBottomLeftIndex() const { return (topCells + rows) * stride() + leftCells; }
    int getBottomRightIndex() const { return (topCells + rows) * stride() + leftCells + cols; }
    //! True for the index of one of the four inner corners.
    bool isCornerIndex(int index) const;

    ofMatrix4x4 getHomography() const { return homography; }
    ofMatrix4x4 getInverseHomography() const { return inverseHomography; }
    //! The overlap the border cells were last built for.
    qzHomoOverlap getOverlap() const { return overlap; }
    int getNumPoints() const { return static_cast<int>(points.size()); }
    //! Columns including the border columns.
    int getTotalCols() const { return leftCells + cols + rightCells; }
    //! Rows including the border rows.
    int getTotalRows() const { return topCells + rows + bottomCells; }
    int getRows() const { return rows; }
    int getCols() const { return cols; }

private:
    int stride() const { return getTotalCols() + 1; }
    // Recomputes every source for the new overlap with the current counts and cell sizes.
    void layoutPoints(const qzHomoOverlap& overlap);
    // The inner corners' homography (source -> destination) in the kit's matrix form.
    ofMatrix4x4 computeHomography() const;
    // Grows, shrinks or re-places the border rows and columns for the new overlap.
    void buildBorders(const qzHomoOverlap& overlap, const ofMatrix4x4& m);
    // The point on the k-th border line of one side, counted outwards from the inner edge.
    Point borderPoint(const qzHomoOverlap& overlap, qzHomoOverlap::BorderType side, int k,
                      const Point& reference, const ofMatrix4x4& m) const;

    int rows = 1;                  // inner cell rows
    int cols = 1;                  // inner cell columns
    int leftCells = 0;             // border columns left of the inner grid
    int rightCells = 0;            // border columns right of it
    int topCells = 0;              // border rows above it
    int bottomCells = 0;           // border rows below it
    float cellWidth = 1.0f;        // 1 / cols
    float cellHeight = 1.0f;       // 1 / rows
    ofMatrix4x4 homography;        // source -> destination
    ofMatrix4x4 inverseHomography; // destination -> source
    qzHomoOverlap overlap;         // what the border cells were last built for
    std::vector<Point> points;     // row-major control points
};
