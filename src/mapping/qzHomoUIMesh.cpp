// qzHomoUI: the warped mesh, its drawing, hit testing and the pixel-to-texture mapping.
// Sections: mesh plan | buildMesh | draw | hit testing and mapping.
//
// Each cell's corner destinations are pulled back through the inverse homography, subdivided
// bilinearly there and pushed forward through the homography. Where that map is a scale and a
// shift in every cell (qzHomoGrid::isAxisAlignedAffine) the sub-division adds nothing: each cell
// is one sub-quad with the very corner vertices and texture coordinates the full sub-division
// has (the last sub-line's offsets included). Cells are meshed in blocks that
// share their right column and bottom row with their neighbours, which only fits when every
// cell of a grid row has the same number of sub-rows and every cell of a grid column the same
// number of sub-columns. Grids whose sources break that (hand-edited mapping files) are meshed
// over the source lattice their own layout gives instead; the mesh never names a vertex that
// does not exist.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "qzHomoUI.h"
#include "qzPictureVersion.h"
#include "qzglstate.h"

static_assert(sizeof(ofVec2f) == 2 * sizeof(float), "vertex arrays need packed vectors");

namespace {

// Largest mesh built; beyond it the quad draws no mesh rather than exhaust memory.
constexpr long long kMaxMeshVertices = qzMappingLimits::MAX_MESH_VERTICES;

// Sub-divisions of a cell's source extent: (int)ceilf(extent / step) in single precision
// (1 / 0.04f is 25 in float, 26 in double). 0 when the extent is not positive and finite.
int subdivisions(float extent, float step) {
    const float n = std::ceil(extent / step);
    if (!(n >= 1.0f) || !(n <= static_cast<float>(kMaxMeshVertices))) return 0;
    return static_cast<int>(n);
}

// Per-cell sub-division counts of a grid, and whether its cell blocks fit together.
struct MeshPlan {
    std::vector<int> subRows; // per grid row
    std::vector<int> subCols; // per grid column

    bool make(const qzHomoGrid& g, float sx, float sy) {
        const int rows = g.getTotalRows();
        const int cols = g.getTotalCols();
        if (rows < 1 || cols < 1 || static_cast<long long>(rows + 1) * (cols + 1) != g.getNumPoints())
            return false;
        subRows.assign(rows, 0);
        subCols.assign(cols, 0);
        long long totalRows = 1;
        long long totalCols = 1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const ofVec2f s00 = g.getPoint(r, c).first;
                const int nr = subdivisions(g.getPoint(r + 1, c).first.y - s00.y, sy);
                const int nc = subdivisions(g.getPoint(r, c + 1).first.x - s00.x, sx);
                if (nr == 0 || nc == 0) return false;
                if (c == 0) subRows[r] = nr;
                if (r == 0) subCols[c] = nc;
                if (subRows[r] != nr || subCols[c] != nc) return false;
            }
            totalRows += subRows[r];
        }
        for (int c = 0; c < cols; ++c)
            totalCols += subCols[c];
        return totalRows * totalCols <= kMaxMeshVertices;
    }
};

} // namespace

// --- buildMesh ---

void qzHomoUI::buildMesh() {
    mesh.made(meshInputs());
    meshIndices.clear();
    meshTexCoords.clear();
    meshVertices.clear();
    const float sx = 1.0f / static_cast<float>(texCols);
    const float sy = 1.0f / static_cast<float>(texRows);

    MeshPlan plan;
    const qzHomoGrid* source = &grid;
    qzHomoGrid lattice;
    if (!plan.make(grid, sx, sy)) {
        // Re-laid for its own overlap, the grid's sources form its lattice again; destinations
        // (and so the picture's placement) stay.
        lattice = grid;
        lattice.update(lattice.getOverlap());
        if (!plan.make(lattice, sx, sy)) return;
        source = &lattice;
    }
    const qzHomoGrid& g = *source;
    const int R = g.getTotalRows();
    const int C = g.getTotalCols();
    const ofMatrix4x4 h = g.getHomography();
    const ofMatrix4x4 inv = g.getInverseHomography();
    // Sub-quads made per cell: the plan's, or one where the sub-division adds nothing.
    const bool collapsed = collapseAffineCells && g.isAxisAlignedAffine();
    const auto made = [collapsed](int n) { return collapsed ? 1 : n; };

    long long vertexCount = 1, rowsTotal = 1;
    for (int n : plan.subCols)
        vertexCount += made(n);
    for (int n : plan.subRows)
        rowsTotal += made(n);
    vertexCount *= rowsTotal;
    meshVertices.reserve(static_cast<std::size_t>(vertexCount));
    meshTexCoords.reserve(static_cast<std::size_t>(vertexCount));
    meshIndices.reserve(static_cast<std::size_t>((rowsTotal - 1) * (vertexCount / rowsTotal - 1) * 6));

    std::vector<unsigned int> firstVertex(static_cast<std::size_t>(R) * C);
    std::vector<unsigned int> rowLength(static_cast<std::size_t>(R) * C);

    // First pass: the vertex blocks, cell by cell, row by row.
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * C + c;
            firstVertex[cell] = static_cast<unsigned int>(meshVertices.size());
            const ofVec2f s00 = g.getPoint(r, c).first;
            const ofVec2f s10 = g.getPoint(r + 1, c).first;
            const ofVec2f s01 = g.getPoint(r, c + 1).first;
            const float W = s01.x - s00.x;
            const float Hc = s10.y - s00.y;
            const int nr = made(plan.subRows[r]);
            const int nc = made(plan.subCols[c]);
            // The offsets of the last sub-lines, which the far edge's coordinates are made from.
            const float lastOffX = static_cast<float>(plan.subCols[c] - 1) * sx;
            const float lastOffY = static_cast<float>(plan.subRows[r] - 1) * sy;
            const bool lastCol = c == C - 1;
            const bool lastRow = r == R - 1;
            rowLength[cell] = static_cast<unsigned int>(nc + (lastCol ? 1 : 0));

            const ofVec2f A = qzHomoGrid::projectPoint(g.getPoint(r, c).second, inv);
            const ofVec2f B = qzHomoGrid::projectPoint(g.getPoint(r, c + 1).second, inv);
            const ofVec2f Cc = qzHomoGrid::projectPoint(g.getPoint(r + 1, c).second, inv);
            const ofVec2f D = qzHomoGrid::projectPoint(g.getPoint(r + 1, c + 1).second, inv);

            for (int i = 0; i < nr; ++i) {
                const float offY = static_cast<float>(i) * sy;
                const float wT = (Hc - offY) / Hc;
                const float wB = 1 - wT;
                for (int j = 0; j < nc; ++j) {
                    const float offX = static_cast<float>(j) * sx;
                    const float wL = (W - offX) / W;
                    const float wR = 1 - wL;
                    meshTexCoords.emplace_back(s00.x + offX, s00.y + offY);
                    meshVertices.push_back(qzHomoGrid::projectPoint(
                        A * (wT * wL) + B * (wT * wR) + Cc * (wB * wL) + D * (wB * wR), h));
                    if (lastCol && j == nc - 1) {
                        meshTexCoords.emplace_back(s00.x + ((s01.x - lastOffX - s00.x) + lastOffX),
                                                   s00.y + offY);
                        meshVertices.push_back(qzHomoGrid::projectPoint(B * wT + D * wB, h));
                    }
                }
                if (lastRow && i == nr - 1) {
                    const float texY = s00.y + ((s10.y - lastOffY - s00.y) + lastOffY);
                    for (int j = 0; j < nc; ++j) {
                        const float offX = static_cast<float>(j) * sx;
                        const float wL = (W - offX) / W;
                        const float wR = 1 - wL;
                        meshTexCoords.emplace_back(s00.x + offX, texY);
                        meshVertices.push_back(qzHomoGrid::projectPoint(Cc * wL + D * wR, h));
                        if (lastCol && j == nc - 1) {
                            meshTexCoords.emplace_back(s00.x + ((s01.x - lastOffX - s00.x) + lastOffX), texY);
                            meshVertices.push_back(g.getPoint(r + 1, c + 1).second);
                        }
                    }
                }
            }
        }
    }

    // Second pass: two triangles per sub-quad, the right column and bottom row taken from the
    // neighbouring blocks.
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * C + c;
            const int nr = made(plan.subRows[r]);
            const int nc = made(plan.subCols[c]);
            const bool lastCol = c == C - 1;
            const bool lastRow = r == R - 1;
            const unsigned int base = firstVertex[cell];
            const unsigned int stride = rowLength[cell];
            const unsigned int rightFirst = lastCol ? 0 : firstVertex[cell + 1];
            const unsigned int rightStride = lastCol ? 0 : rowLength[cell + 1];
            const unsigned int belowFirst = lastRow ? 0 : firstVertex[cell + C];
            const unsigned int belowRightFirst = lastRow || lastCol ? 0 : firstVertex[cell + C + 1];
            for (int i = 0; i < nr; ++i) {
                for (int j = 0; j < nc; ++j) {
                    const unsigned int ui = static_cast<unsigned int>(i);
                    const unsigned int uj = static_cast<unsigned int>(j);
                    const unsigned int local = stride * ui + uj;
                    const bool inRight = j != nc - 1 || lastCol;
                    const bool inBelow = i != nr - 1 || lastRow;
                    const unsigned int tl = base + local;
                    const unsigned int tr = inRight ? base + local + 1 : rightFirst + rightStride * ui;
                    const unsigned int bl = inBelow ? base + local + stride : belowFirst + uj;
                    unsigned int br;
                    if (inRight) {
                        br = inBelow ? base + local + stride + 1 : belowFirst + uj + 1;
                    } else {
                        br = inBelow ? rightFirst + rightStride * (ui + 1) : belowRightFirst;
                    }
                    meshIndices.insert(meshIndices.end(), {tl, tr, br, br, bl, tl});
                }
            }
        }
    }
}

// --- draw ---

bool qzHomoUI::uploadMesh() {
    if (meshBuffers.holds(mesh.version()) && meshVertexBuffer.isAllocated() && meshIndexBuffer.isAllocated())
        return true;
    // Drawn from client arrays, the mesh would be copied into the driver at every draw (some
    // 25 KB a quad) although it changes only on an edit.
    std::vector<ofVec2f> interleaved;
    interleaved.reserve(meshVertices.size() * 2);
    for (std::size_t i = 0; i < meshVertices.size(); ++i) {
        interleaved.push_back(meshVertices[i]);
        interleaved.push_back(i < meshTexCoords.size() ? meshTexCoords[i] : ofVec2f());
    }
    const bool made = meshVertexBuffer.setData(interleaved.data(), interleaved.size() * sizeof(ofVec2f)) &&
                      meshIndexBuffer.setData(meshIndices.data(), meshIndices.size() * sizeof(unsigned int));
    if (made) {
        meshBuffers.made(mesh.version());
    } else {
        meshBuffers.drop();
    }
    return made;
}

void qzHomoUI::draw() {
    const qzSeamlessUnit::DrawSource source = seamless.getDrawSource();
    ofTexture& tex = *source.texture;
    if (textureVisible && tex.isAllocated() && !meshVertices.empty() && !meshTexCoords.empty() &&
        uploadMesh()) {
        qzGLState scope;
        // The mesh's 0..1 onto the source's texels.
        const ofRectangle& part = source.texels;
        ofMatrix4x4 texels;
        texels.makeScaleMatrix(part.width, part.height, 1);
        texels(3, 0) = part.x;
        texels(3, 1) = part.y;
        scope.push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>();
        glMatrixMode(GL_TEXTURE);
        scope.push_matrix(false);
        glLoadMatrixf(texels.getPtr());
        glMatrixMode(GL_MODELVIEW);
        scope.push_matrix(false);
        glScalef(getWidth(), getHeight(), 1);

        GLint arrayBuffer = 0, elementBuffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, meshVertexBuffer.getId());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIndexBuffer.getId());
        const GLsizei stride = 2 * sizeof(ofVec2f);
        scope.push<ClientStateAttribute<GL_VERTEX_ARRAY>>();
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, stride, nullptr);
        scope.push<ClientStateAttribute<GL_TEXTURE_COORD_ARRAY>>();
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(sizeof(ofVec2f)));

        scope.push<SingleBooleanAttribute<GL_BLEND>>();
        scope.push<BlendEquationAttribute>();
        scope.push<BlendFuncAttribute>();
        glDisable(GL_BLEND);

        // A part of the input drawn in place of the pass's buffer, sampled as the buffer reads.
        using InPlace = qzSeamlessUnit::InPlace;
        ofShader* program = qzSeamlessUnit::getInPlaceShader(source.sampling);
        if (program != nullptr && program->isLoaded()) {
            program->begin();
            program->setUniform1i("_tex", 0);
            if (source.sampling == InPlace::Texels) {
                // No texel outside the part.
                program->setUniform2f("_low", part.x + 0.5f, part.y + 0.5f);
                program->setUniform2f("_high", part.x + part.width - 0.5f, part.y + part.height - 0.5f);
            } else {
                program->setUniform2f("_size", part.width, part.height);
                program->setUniform2f("_origin", source.origin.x, source.origin.y);
                program->setUniform2f("_step", source.step.x, source.step.y);
            }
        } else {
            program = nullptr;
        }
        tex.bind(0);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(meshIndices.size()), GL_UNSIGNED_INT, nullptr);
        tex.unbind(0);
        if (program != nullptr) program->end();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));

        if (ctrlRectsVisible) {
            // The model-view now maps normalised source coordinates to the quad's pixels.
            glMultMatrixf(grid.getHomography().getPtr());
            scope.push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>();
            glColor4f(1, 1, 1, 1);
            const qzHomoOverlap o = grid.getOverlap();
            const float u = 1 / (o.left * 0.5f + 1 + o.right * 0.5f);
            const float v = 1 / (o.top * 0.5f + 1 + o.bottom * 0.5f);
            glBegin(GL_LINES);
            glVertex2f(1 - o.right * u, 0);
            glVertex2f(1 - o.right * u, 1);
            glVertex2f(o.left * u, 0);
            glVertex2f(o.left * u, 1);
            glVertex2f(0, 1 - o.bottom * v);
            glVertex2f(1, 1 - o.bottom * v);
            glVertex2f(0, o.top * v);
            glVertex2f(1, o.top * v);
            glEnd();
        }
    }

    if (ctrlRectsVisible && cellsUsable()) {
        const qzColorRGB color = selected ? selectedColor : idleColor;
        qzGLState scope;
        scope.push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>();
        glColor4f(color.r, color.g, color.b, 1);
        scope.push<ClientStateAttribute<GL_VERTEX_ARRAY>>();
        glEnableClientState(GL_VERTEX_ARRAY);
        for (int r = 0; r < grid.getTotalRows(); ++r) {
            for (int c = 0; c < grid.getTotalCols(); ++c) {
                ofVec2f corners[4];
                cellCorners(r, c, corners);
                glVertexPointer(2, GL_FLOAT, 8, corners);
                glDrawArrays(GL_LINE_LOOP, 0, 4);
            }
        }
    }
}

// --- hit testing and mapping ---

bool qzHomoUI::cellsUsable() const {
    const long long points = static_cast<long long>(grid.getTotalRows() + 1) * (grid.getTotalCols() + 1);
    return points == grid.getNumPoints() && points == static_cast<long long>(ctrlRects.size());
}

void qzHomoUI::cellCorners(int r, int c, ofVec2f out[4]) const {
    const int stride = grid.getTotalCols() + 1;
    out[0] = ctrlRects[stride * r + c]->getCenter();
    out[1] = ctrlRects[stride * r + c + 1]->getCenter();
    out[2] = ctrlRects[stride * (r + 1) + c + 1]->getCenter();
    out[3] = ctrlRects[stride * (r + 1) + c]->getCenter();
}

const qzHomoUI::HitCache& qzHomoUI::hitCache() const {
    if (hitsFor.holds(handleMove)) return hits;
    const std::size_t n = ctrlRects.size();
    hits.first.resize(n);
    hits.sizes.resize(n);
    hits.centres.resize(n);
    hits.low.set(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    hits.high = -hits.low;
    for (std::size_t i = 0; i < n; ++i) {
        const qzHomoCtrlRect* handle = ctrlRects[i];
        hits.first[i] = handle->getPosition();
        hits.sizes[i] = handle->getSize();
        const ofVec2f last = hits.first[i] + hits.sizes[i];
        hits.centres[i] = handle->getCenter();
        hits.low.set(std::min(hits.low.x, hits.first[i].x), std::min(hits.low.y, hits.first[i].y));
        hits.high.set(std::max(hits.high.x, last.x), std::max(hits.high.y, last.y));
    }
    hitsFor.made(handleMove);
    return hits;
}

bool qzHomoUI::hitTest(const ofVec2f& point) const {
    if (!qzContainer::hitTest(point)) return false;
    const HitCache& cache = hitCache();
    // Every cell lies between handle centres, so nothing outside the handles' bounds is hit.
    if (!(point.x >= cache.low.x && point.x < cache.high.x && point.y >= cache.low.y &&
          point.y < cache.high.y))
        return false;
    // A quad without handles for its grid (none made yet) has no cells to hit.
    if (cellsUsable()) {
        const int stride = grid.getTotalCols() + 1;
        for (int r = 0; r < grid.getTotalRows(); ++r) {
            for (int c = 0; c < grid.getTotalCols(); ++c) {
                const int i = stride * r + c;
                const ofVec2f q[4] = {cache.centres[i], cache.centres[i + 1], cache.centres[i + stride + 1],
                                      cache.centres[i + stride]};
                const float yLow = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
                const float yHigh = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
                if (point.y < yLow || point.y > yHigh) continue;
                if (pointInQuad(point, q[0], q[1], q[2], q[3])) return true;
            }
        }
    }
    // The shown handles, as their own hit test: 0 <= point - position < size.
    for (const qzContainer* child : children) {
        const int i = static_cast<const qzHomoCtrlRect*>(child)->index;
        if (i < 0 || i >= static_cast<int>(ctrlRects.size()) || ctrlRects[i] != child) {
            if (child->hitTest(point - child->getPosition())) return true;
            continue;
        }
        const ofVec2f local = point - cache.first[i];
        if (!(local.x < 0 || local.y < 0 || local.x >= cache.sizes[i].x || local.y >= cache.sizes[i].y))
            return true;
    }
    return false;
}

bool qzHomoUI::pointInQuad(ofVec2f p, ofVec2f q0, ofVec2f q1, ofVec2f q2, ofVec2f q3) {
    const ofVec2f edges[4][2] = {{q0, q3}, {q1, q0}, {q2, q1}, {q3, q2}};
    bool inside = false;
    for (const auto& e : edges) {
        const ofVec2f a = e[0];
        const ofVec2f b = e[1];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

ofVec2f qzHomoUI::mapToTexture(ofVec2f point) const {
    const ofVec2f n(point.x / getWidth(), point.y / getHeight());
    return seamless.mapToTexture(qzHomoGrid::projectPoint(n, grid.getInverseHomography()));
}
