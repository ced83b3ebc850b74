// The quad's mesh, hit testing and pixel-to-texture mapping (no GL).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "quad_fixture.h"

using namespace quadtest;

namespace {

// The structural facts every mesh must satisfy: whole triangles, every index names a vertex,
// one texture coordinate per vertex, and no vertex twice (neighbouring cells share theirs).
void expectWellFormed(const qzHomoUI& quad, const std::string& label) {
    const auto& vertices = quad.getMeshVertices();
    const auto& indices = quad.getMeshIndices();
    EXPECT_EQ(quad.getMeshTexCoords().size(), vertices.size()) << label;
    EXPECT_EQ(indices.size() % 3, 0u) << label;
    for (unsigned int i : indices) {
        ASSERT_LT(i, vertices.size()) << label;
    }
    std::set<std::pair<float, float>> distinct;
    for (const ofVec2f& t : quad.getMeshTexCoords())
        distinct.insert({t.x, t.y});
    EXPECT_EQ(distinct.size(), vertices.size()) << label << ": duplicated vertices";
}

void build(qzHomoUI& quad, const qzHomoGrid& grid, int texRows, int texCols, bool collapse = true) {
    quad.setGrid(grid);
    quad.setTexSubdivision(texRows, texCols);
    quad.setCollapseAffineCells(collapse);
    quad.refresh();
}

// The grid through a scale and a shift (mirrored in y), every point placed again.
qzHomoGrid affinelyPlaced(qzHomoGrid g) {
    for (int i = 0; i < g.getNumPoints(); ++i) {
        const ofVec2f p = g.getPoint(i).second;
        g.getPoint(i).second = ofVec2f(0.7f * p.x + 0.15f, 0.9f - 0.6f * p.y);
    }
    g.updateHomography();
    return g;
}

} // namespace

// Sub-divided (collapse off), and with one sub-quad per cell (these grids are affine).
TEST(QuadMesh, CountsFollowTheSourceExtentPerUnitOfSubdivision) {
    struct Case {
        const char* name;
        qzHomoGrid grid;
        int texRows, texCols;
        std::size_t vertices, triangles;
        std::size_t collapsedVertices, collapsedTriangles;
    };
    qzHomoGrid split = makeGrid(1, 1);
    split.subdivideRows(); // two cells of source height 0.5: 13 sub-rows each
    const Case cases[] = {
        {"1x1 at 25", makeGrid(1, 1), 25, 25, 676, 1250, 4, 2}, // 1 / 0.04f is 25 in float
        {"1x1 at 1", makeGrid(1, 1), 1, 1, 4, 2, 4, 2},
        {"1x1 at 3", makeGrid(1, 1), 3, 3, 16, 18, 4, 2},
        {"split rows", split, 25, 25, 27 * 26, 1300, 3 * 2, 4},
        {"left and right 0.2", makeGrid(1, 1, {0.2f, 0.2f, 0, 0}), 25, 25, 28 * 26, 27 * 25 * 2, 2 * 4, 6},
        {"2x3 at 4x5", makeGrid(2, 3), 4, 5, (2 * 2 + 1) * (3 * 2 + 1), 4 * 6 * 2, 3 * 4, 12},
    };
    for (const Case& c : cases) {
        for (const bool collapse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (collapse ? ", collapsed" : ""));
            qzHomoUI quad;
            build(quad, c.grid, c.texRows, c.texCols, collapse);
            EXPECT_EQ(quad.getMeshVertices().size(), collapse ? c.collapsedVertices : c.vertices);
            EXPECT_EQ(quad.getMeshIndices().size(), 3 * (collapse ? c.collapsedTriangles : c.triangles));
            expectWellFormed(quad, c.name);
        }
    }
}

// A collapsed mesh is the sub-divided one without its inner sub-lines: every vertex it keeps,
// and its texture coordinate, is bit for bit the sub-divided mesh's, so both draw one map.
TEST(QuadMesh, ACollapsedMeshKeepsTheSubdividedMeshsCellCornersExactly) {
    const qzHomoGrid grids[] = {makeGrid(1, 1, {}, ofRectangle(0.25f, 0.125f, 0.0625f, 0.3f)),
                                affinelyPlaced(makeGrid(2, 3, {0.2f, 0.1f, 0.3f, 0.2f})),
                                affinelyPlaced(makeGrid(1, 1, {0.2f, 0.2f, 0.2f, 0.2f}))};
    for (const qzHomoGrid& g : grids) {
        ASSERT_TRUE(g.isAxisAlignedAffine());
        qzHomoUI full, collapsed;
        build(full, g, 25, 25, false);
        build(collapsed, g, 25, 25, true);
        const std::size_t corners = static_cast<std::size_t>(g.getTotalRows() + 1) * (g.getTotalCols() + 1);
        ASSERT_EQ(collapsed.getMeshVertices().size(), corners);
        EXPECT_EQ(collapsed.getMeshIndices().size(), 6 * (corners - g.getTotalRows() - g.getTotalCols() - 1));
        expectWellFormed(collapsed, "collapsed");
        std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> fullVertices;
        for (std::size_t i = 0; i < full.getMeshVertices().size(); ++i) {
            const ofVec2f t = full.getMeshTexCoords()[i], v = full.getMeshVertices()[i];
            fullVertices.insert({{t.x, t.y}, {v.x, v.y}});
        }
        for (std::size_t i = 0; i < corners; ++i) {
            const ofVec2f t = collapsed.getMeshTexCoords()[i], v = collapsed.getMeshVertices()[i];
            EXPECT_EQ(fullVertices.count({{t.x, t.y}, {v.x, v.y}}), 1u) << i;
        }
    }
}

TEST(QuadMesh, OverlapsOnEverySideGiveAWellFormedMesh) {
    for (int n : {1, 3, 8}) {
        qzHomoUI quad;
        build(quad, makeGrid(n, n, {0.2f, 0.2f, 0.2f, 0.2f}), 25, 25);
        expectWellFormed(quad, std::to_string(n));
        EXPECT_FALSE(quad.getMeshIndices().empty());
    }
}

TEST(QuadMesh, IdentityHomographyPutsEveryVertexOnItsTextureCoordinate) {
    for (const qzHomoGrid& g : {makeGrid(1, 1), makeGrid(3, 2)}) {
        qzHomoUI quad;
        build(quad, g, 25, 25);
        for (std::size_t i = 0; i < quad.getMeshVertices().size(); ++i)
            ASSERT_TRUE(nearVec(quad.getMeshVertices()[i], quad.getMeshTexCoords()[i])) << i;
    }
}

TEST(QuadMesh, CornersOfAPerspectiveQuadLandOnTheirDestinations) {
    const qzHomoGrid g = withCorners(makeGrid(1, 1), ofVec2f(0.1f, 0.2f), ofVec2f(0.8f, 0.05f),
                                     ofVec2f(0.95f, 1.0f), ofVec2f(0.0f, 0.9f));
    qzHomoUI quad;
    build(quad, g, 25, 25);
    const auto& v = quad.getMeshVertices();
    ASSERT_EQ(v.size(), 676u);
    EXPECT_TRUE(nearVec(v[0], ofVec2f(0.1f, 0.2f)));
    EXPECT_TRUE(nearVec(v[25], ofVec2f(0.8f, 0.05f)));
    EXPECT_TRUE(nearVec(v[650], ofVec2f(0.0f, 0.9f)));
    EXPECT_EQ(v[675], ofVec2f(0.95f, 1.0f)); // the last vertex is the destination itself
}

// Sources that are not the grid's lattice can only come from a hand-edited mapping file. Cell
// blocks that would not fit are not meshed as given: the mesh falls back to the lattice the
// grid's own layout gives, keeping the destinations.
TEST(QuadMesh, GridsWhoseSourcesBreakTheLatticeAreMeshedOverTheirLayout) {
    struct Case {
        const char* name;
        std::function<void(qzHomoGrid&)> edit;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"row out of line", [](qzHomoGrid& g) { g.getPoint(1, 1).first.y = 0.3f; }},
        {"column out of line", [](qzHomoGrid& g) { g.getPoint(2, 1).first.x = 0.05f; }},
        {"zero width", [](qzHomoGrid& g) { g.getPoint(0, 1).first.x = 0.0f; }},
        {"negative height", [](qzHomoGrid& g) { g.getPoint(1, 0).first.y = -0.5f; }},
        {"not a number", [nan](qzHomoGrid& g) { g.getPoint(1, 2).first = ofVec2f(nan, nan); }},
        {"huge extent", [](qzHomoGrid& g) { g.getPoint(0, 2).first.x = 1e30f; }},
    };
    const qzHomoGrid lattice = makeGrid(2, 2, {0.2f, 0, 0, 0.4f});
    qzHomoUI reference;
    build(reference, lattice, 25, 25);
    for (const Case& c : cases) {
        qzHomoGrid g = lattice;
        c.edit(g);
        qzHomoUI quad;
        build(quad, g, 25, 25);
        expectWellFormed(quad, c.name);
        ASSERT_EQ(quad.getMeshVertices().size(), reference.getMeshVertices().size()) << c.name;
        EXPECT_EQ(quad.getMeshIndices(), reference.getMeshIndices()) << c.name;
        EXPECT_EQ(quad.getMeshTexCoords(), reference.getMeshTexCoords()) << c.name;
        for (std::size_t i = 0; i < quad.getMeshVertices().size(); ++i)
            ASSERT_TRUE(nearVec(quad.getMeshVertices()[i], reference.getMeshVertices()[i]))
                << c.name << " " << i;
        EXPECT_EQ(quad.getGrid().getPoint(1, 1).first, g.getPoint(1, 1).first) << "the grid itself is kept";
    }
}

TEST(QuadMesh, ASubdivisionTooLargeToMeshLeavesTheMeshEmpty) {
    qzHomoUI quad;
    build(quad, makeGrid(1, 1), 100000, 100000);
    EXPECT_TRUE(quad.getMeshVertices().empty());
    EXPECT_TRUE(quad.getMeshIndices().empty());
}

TEST(QuadGeometry, PointInQuadIsTheEvenOddCrossingTest) {
    const ofVec2f a(0, 0), b(10, 0), c(10, 10), d(0, 10);       // clockwise from the top-left
    const ofVec2f arrow[] = {{0, 0}, {10, 5}, {0, 10}, {4, 5}}; // concave at (4, 5)
    struct Case {
        ofVec2f p;
        bool inSquare, inArrow;
    };
    const Case cases[] = {
        {{5, 5}, true, true},    {{20, 5}, false, false}, {{-1, 5}, false, false},
        {{5, -1}, false, false}, {{2, 5}, true, false},   {{5, 4}, true, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(qzHomoUI::pointInQuad(k.p, a, b, c, d), k.inSquare) << k.p;
        EXPECT_EQ(qzHomoUI::pointInQuad(k.p, arrow[0], arrow[1], arrow[2], arrow[3]), k.inArrow) << k.p;
    }
}

TEST_F(QuadTest, HitTestAcceptsShownHandlesAndCellsOnly) {
    quad.setGrid(makeGrid(1, 1, {}, ofRectangle(0.25f, 0.25f, 0.5f, 0.5f))); // cell 200..600 x 150..450
    struct Case {
        ofVec2f p;
        bool hidden, shown;
    };
    const Case cases[] = {
        {{400, 300}, true, true},     // inside the cell
        {{100, 100}, false, false},   // in the rectangle, outside cells and handles
        {{195, 145}, false, true},    // on the top-left handle, outside the cell
        {{209.9f, 145}, false, true}, // that handle covers 190..210 x 140..160:
        {{210, 145}, false, false},   // its right edge is outside it,
        {{195, 159.9f}, false, true}, {{195, 160}, false, false}, // and so is its bottom edge
        {{-1, 300}, false, false},                                // outside the quad's rectangle
        {{800, 300}, false, false},
    };
    for (const Case& c : cases) {
        quad.setCtrlRectsVisible(false);
        EXPECT_EQ(quad.hitTest(c.p), c.hidden) << c.p;
        quad.setCtrlRectsVisible(true);
        EXPECT_EQ(quad.hitTest(c.p), c.shown) << c.p;
    }
}

TEST_F(QuadTest, MapToTextureInvertsTheHomographyThroughTheWidenedRegion) {
    qzHomoGrid g = makeGrid(1, 1, {0.5f, 0, 0, 0});
    quad.setGrid(g);
    quad.getSeamlessUnit().setROI(ofRectangle(0.2f, 0.1f, 0.6f, 0.8f));
    quad.refresh();
    // The widened region starts a quarter of the region's width to the left of it.
    const qzHomoGrid grid = quad.getGrid();
    const ofVec2f inner = grid.getTopLeftPoint().second * ofVec2f(800, 600);
    EXPECT_TRUE(nearVec(quad.mapToTexture(inner), ofVec2f(0.2f, 0.1f)));
    const ofVec2f br = grid.getBottomRightPoint().second * ofVec2f(800, 600);
    EXPECT_TRUE(nearVec(quad.mapToTexture(br), ofVec2f(0.8f, 0.9f)));
    const ofVec2f outer = grid.getPoint(0).second * ofVec2f(800, 600);
    EXPECT_TRUE(nearVec(quad.mapToTexture(outer), ofVec2f(0.2f - 0.25f * 0.6f, 0.1f)));
}
