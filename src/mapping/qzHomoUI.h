#pragma once
// A quad: one warped, edge-blended piece of the output. It owns a control-point grid, one
// draggable handle per control point, a seamless unit that cuts and blends its region of the
// input into a frame buffer, and the triangle mesh through which that frame buffer is warped.
// Handle moves become control-point destinations; a corner move re-estimates the homography at
// the next refresh; the mesh is rebuilt there when its inputs (MeshInputs) moved. Homography,
// mesh, its buffer objects and the handles' hit rectangles are each a qzCache (qzCache.h).
//
// The quad fills its parent (the renderer), so its local coordinates are the renderer's pixels.
// Destinations are normalised over the quad (pixel / quad size); sources over the seamless
// unit's widened region. Its visible shape is the mesh: only handles and grid cells are hit.
//
// Listeners of equal order run in registration order, which the quad relies on: a handle's own
// press handling runs before the quad's, and a corner's homography mark before its destination
// update. Handles dropped while one of their events is being raised (a press whose focus
// listener rebuilds the handle list) are deleted at the next refresh, never inside that event.
// A corner put back on its own point (overlap sync, resize) marks no homography, so freely moved
// points stay in rearranged mode until a corner really moves. Destinations are the truth and
// handles their picture: a resize puts every handle back on its destination at the quad's
// size, and no sequence of sizes changes a destination (handles made while the quad has no
// size land on their points at its first real size).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ofBufferObject.h"
#include "ofEvent.h"
#include "ofVec2f.h"
#include "qzCache.h"
#include "qzFullContainer.h"
#include "qzHomoCtrlRect.h"
#include "qzHomoGrid.h"
#include "qzHomoOverlap.h"
#include "qzSeamlessUnit.h"
#include "qzTextureSet.h"

class qzHomoUI;

//! The record of a quad's focused event.
struct HomoUIFocusEventArgs {
    qzHomoUI* homoUI = nullptr; //!< the quad that was pressed
};

class qzHomoUI : public qzFullContainer {
public:
    //! Neighbour directions of selectNeighbourCtrlRect.
    enum { LEFT = 0, UP = 1, RIGHT = 2, DOWN = 3 };

    //! The default grid, no handles, rearranged mode on, subdivision 25 x 25; listens to its
    //! own resized, pressed, dragged and released (order 200).
    qzHomoUI();
    //! Deletes every handle (also those awaiting deletion). Detach the quad first.
    ~qzHomoUI() override;

    //! Only the container's own setSize; the resize reaction is a listener.
    void setSize(const ofVec2f& size) override;
    //! True on a shown handle or inside a grid cell (cells tested through the handle centres).
    bool hitTest(const ofVec2f& point) const override;
    //! The warped frame buffer; with handles shown, the overlap guide lines and cell outlines.
    void draw() override;

    //! Takes a copy of the grid, gives its overlap to the seamless unit, rebuilds the handles
    //! and marks the mesh.
    void setGrid(qzHomoGrid grid);
    qzHomoGrid getGrid() const { return grid; }
    //! Re-lays grid and seamless unit for a new overlap; re-places or rebuilds the handles.
    //! Refused (false, nothing changes) when the grid would exceed qzMappingLimits::MAX_POINTS.
    bool setOverlap(const qzHomoOverlap& overlap);
    //! The points the grid would have with that overlap.
    long long pointsWithOverlap(const qzHomoOverlap& overlap) const;
    qzSeamlessUnit& getSeamlessUnit() { return seamless; }
    //! The seamless unit's input; re-colours the handles and marks the mesh.
    void setTexture(qzHasTexture* texture);
    //! Sub-quads per unit of source extent; values below 1 become 1. The mesh follows them.
    void setTexSubdivision(int rows, int cols);
    int getTexRows() const { return texRows; }
    int getTexCols() const { return texCols; }
    //! On (the default), a mesh whose map is a scale and a shift in every cell
    //! (qzHomoGrid::isAxisAlignedAffine) has one sub-quad per cell, the same picture from fewer
    //! triangles; off, it is sub-divided like any other (to compare the two). The mesh follows.
    void setCollapseAffineCells(bool value) { collapseAffineCells = value; }
    bool isCollapsingAffineCells() const { return collapseAffineCells; }
    //! Rearranged mode: the non-corner points follow the corner homography and only corner
    //! handles are shown. Moves no point; the next corner move applies it.
    void setCtrlPntRearrangedByHomo(bool value);
    bool isCtrlPntRearrangedByHomo() const { return ctrlPntRearrangedByHomo; }
    //! Shows (attaches) the handles the mode allows, or hides all of them.
    void setCtrlRectsVisible(bool value);
    bool isCtrlRectsVisible() const { return ctrlRectsVisible; }
    //! Selection: colours the handles, brings the quad to the front when on, clears the
    //! active handle when off.
    void setSelected(bool value);
    bool isSelected() const { return selected; }
    void setTextureVisible(bool value) { textureVisible = value; }
    bool isTextureVisible() const { return textureVisible; }

    //! The per-frame step: the seamless pass, the homography after a corner move, the mesh
    //! when its inputs moved; deletes handles dropped during an event. A new quad draws no
    //! mesh until its grid, overlap, points or input are first set (the renderer sets a grid).
    void refresh();
    //! Drops every handle and makes one per grid point at its destination x quad size.
    void rebuildCtrlRects();
    //! Detaches, unlistens and deletes every handle; no handle is active afterwards.
    void clearCtrlRects();
    //! Appends a handle centred on `centre` (pixels) for the next grid point.
    void addCtrlRect(ofVec2f centre);
    //! Re-estimates the homography from the corner destinations (stored at each corner
    //! move) and in rearranged mode re-derives every other point and handle from it.
    void updateFromCtrlRects();
    //! Doubles the inner rows (horizontal) or columns (vertical); in rearranged mode with an
    //! overlap, the first request only leaves that mode. A split marks the mesh, so the next
    //! frame shows the split grid. A split beyond
    //! qzMappingLimits::MAX_POINTS is refused: false, nothing changes.
    bool splitHorizontal();
    bool splitVertical();
    //! The points the grid would have after that split request (unchanged when the request
    //! would only leave rearranged mode).
    long long pointsAfterSplit(bool horizontal) const;
    //! Moves the active handle by `offset` pixels, unclamped; nothing without one.
    void moveSelectedCtrlRect(ofVec2f offset);
    //! Makes the neighbouring point active (LEFT, UP, RIGHT, DOWN), wrapping over the whole
    //! point list; hidden handles included.
    void selectNeighbourCtrlRect(int direction);

    //! Rebuilds the mesh from the grid and the subdivision (see qzHomoUIMesh.cpp).
    void buildMesh();
    //! A new version whenever the warped picture may have changed: a new seamless pass or
    //! buffer, a rebuilt mesh. Both come from one process-wide counter, so the newer of the two
    //! moves with either and no other quad, old or new, ever shows it. Handles, outlines and
    //! texture visibility are not counted.
    std::uint64_t getPictureVersion() const { return std::max(seamless.getOutputVersion(), mesh.version()); }
    //! A pixel of the quad as a normalised input-texture position, through the homography.
    ofVec2f mapToTexture(ofVec2f point) const;
    //! Even-odd crossing test of p against the quadrilateral q0 q1 q2 q3.
    static bool pointInQuad(ofVec2f p, ofVec2f q0, ofVec2f q1, ofVec2f q2, ofVec2f q3);

    const std::vector<qzHomoCtrlRect*>& getCtrlRects() const { return ctrlRects; }
    int getActiveCtrlRect() const { return activeCtrlRect; }
    //! Whether the next refresh rebuilds the mesh.
    bool isMeshDirty() const { return !mesh.holds(meshInputs()); }
    //! Whether the next refresh re-estimates the homography.
    bool isHomographyDirty() const { return !homography.holds(cornerMove); }
    const std::vector<unsigned int>& getMeshIndices() const { return meshIndices; }
    const std::vector<ofVec2f>& getMeshTexCoords() const { return meshTexCoords; }
    const std::vector<ofVec2f>& getMeshVertices() const { return meshVertices; }

    ofEvent<qzMouseEventArgs> texPressed;  //!< body pressed, handles hidden; x, y input 0..1
    ofEvent<qzMouseEventArgs> texDragged;  //!< the same for a drag
    ofEvent<qzMouseEventArgs> texReleased; //!< the same for a release
    ofEvent<HomoUIFocusEventArgs> focused; //!< the quad or one of its handles was pressed

private:
    // Marks (depth) that a handle event is being handled, so handle deletions wait.
    struct HandleEventScope;

    void onCornerCtrlRectMoved(CtrlRectEventArgs& args); // marks the homography on real moves
    void onCtrlRectMoved(CtrlRectEventArgs& args);       // handle centre -> destination
    void onCtrlRectPressed(qzMouseEventArgs& args);      // active handle, selection, focus
    void onPressed(qzMouseEventArgs& args);
    void onDragged(qzMouseEventArgs& args);
    void onReleased(qzMouseEventArgs& args);
    void onResized(qzResizedEventArgs& args);

    // A handle centre (pixels) as a destination; a zero size component keeps the raw pixel.
    ofVec2f toDestination(ofVec2f centre) const;
    // Moves handle i onto destination `d` of the current size.
    void placeCtrlRect(int i, ofVec2f d);
    // Raises a tex event for a body mouse event.
    void raiseTexEvent(ofEvent<qzMouseEventArgs>& event, const qzMouseEventArgs& args);
    // Deletes the handles dropped during an event.
    void deleteRetiredCtrlRects();
    // The four handle centres of cell (r, c), clockwise from the top-left.
    void cellCorners(int r, int c, ofVec2f out[4]) const;
    // Puts the mesh into its buffer objects when they hold an older one; false without them.
    bool uploadMesh();
    // Whether the handle list matches the grid's row and column counts.
    bool cellsUsable() const;
    // What the mesh is built from: equal inputs build equal meshes.
    struct MeshInputs {
        std::uint64_t edit = 0; // meshEdit
        int rows = 0, cols = 0; // the subdivision
        bool collapse = true;   // collapseAffineCells
        bool operator==(const MeshInputs& o) const {
            return edit == o.edit && rows == o.rows && cols == o.cols && collapse == o.collapse;
        }
    };
    MeshInputs meshInputs() const { return {meshEdit, texRows, texCols, collapseAffineCells}; }
    // The handles' rectangles and centres, read again after any handle moved or the list
    // changed: hit tests run on every pointer move and must not ask thousands of containers.
    struct HitCache {
        std::vector<ofVec2f> first, sizes; // per handle: position and size
        std::vector<ofVec2f> centres;      // per handle
        ofVec2f low, high;                 // bounds of every handle rectangle (and so every cell)
    };
    const HitCache& hitCache() const;
    bool split(bool horizontal);
    // Whether a split request would only leave rearranged mode.
    bool splitOnlyLeavesRearranged() const;

    bool ctrlPntRearrangedByHomo = true;              // non-corner points follow the corner homography
    bool ctrlRectsVisible = false;                    // handles attached as children
    bool selected = false;                            // the renderer's current quad
    bool textureVisible = true;                       // the warped texture is drawn
    int activeCtrlRect = -1;                          // the active handle, -1 none
    int texRows = 25;                                 // sub-quads per unit of source height, >= 1
    int texCols = 25;                                 // sub-quads per unit of source width, >= 1
    bool collapseAffineCells = true;                  // axis-aligned affine meshes: a sub-quad a cell
    std::uint64_t meshEdit = qzNewPictureVersion();   // new at each edit of grid, points or input
    std::uint64_t cornerMove = qzNewPictureVersion(); // new at each real move of a corner handle
    std::uint64_t handleMove = qzNewPictureVersion(); // new at each handle move, add or removal
    // The homography the grid holds, estimated from the corners as they are (at construction).
    qzCache<std::uint64_t> homography{cornerMove};
    // The mesh (empty at construction, made for the inputs of then: see refresh).
    qzCache<MeshInputs> mesh{meshInputs()};
    std::vector<qzHomoCtrlRect*> ctrlRects; // owned, one per grid point, in point order
    float ctrlRectSize = 20;                // side of a new handle, pixels
    qzSeamlessUnit seamless;                // the edge-blend pass
    qzColorRGB activeColor{1, 1, 0};        // active handle of the selected quad
    qzColorRGB selectedColor{0, 1, 0};      // other handles and outlines of the selected quad
    qzColorRGB idleColor{1, 1, 1};          // handles and outlines of other quads
    qzHomoGrid grid;                        // control points and homography
    std::vector<unsigned int> meshIndices;  // three per triangle
    std::vector<ofVec2f> meshTexCoords;     // per vertex, normalised source coordinates
    std::vector<ofVec2f> meshVertices;      // per vertex, normalised over the quad
    // The mesh as the driver keeps it, made again at the first draw after a rebuild: position
    // and texture coordinate interleaved per vertex, and the indices.
    ofBufferObject meshVertexBuffer;
    ofBufferObject meshIndexBuffer;
    qzCache<std::uint64_t> meshBuffers;            // what they hold: the mesh's version
    std::vector<qzHomoCtrlRect*> retiredCtrlRects; // unlistened, detached, not yet deleted
    int handleEventDepth = 0;                      // handle events being handled right now
    bool placingCtrlRect = false;                  // a handle is being put onto its destination
    mutable HitCache hits;                         // hitTest's view of the handles
    mutable qzCache<std::uint64_t> hitsFor;        // hits, read at handleMove
};
