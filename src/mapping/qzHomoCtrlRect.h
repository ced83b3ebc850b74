#pragma once
// The draggable square that marks one control point of a quad. It follows the mouse, keeps its
// centre inside its parent, draws itself and reports every position change; it knows nothing
// of grids. The quad creates, sizes, colours, attaches, detaches and deletes its handles.
#include "ofEvent.h"
#include "ofVec2f.h"
#include "qzContainer.h"

class qzHomoCtrlRect;

//! A colour of three float components 0..1, drawn with alpha 1.
struct qzColorRGB {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;

    bool operator==(const qzColorRGB& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const qzColorRGB& o) const { return !(*this == o); }
};

//! The record of a handle's positionChanged.
struct CtrlRectEventArgs {
    qzHomoCtrlRect* ctrlRect = nullptr; //!< the handle that moved
};

//! A handle: a container whose position is its top-left corner in its parent's coordinates,
//! so its centre (getCenter) is the control point. Its size is set by its quad (20 x 20).
class qzHomoCtrlRect : public qzContainer {
public:
    //! Green, index 0, size (0, 0); listens to its own pressed and dragged (order 200) before
    //! anything else can, so its press handling runs ahead of its quad's.
    qzHomoCtrlRect();
    //! Stops listening to itself; the base then raises destroyed. Detach it first.
    ~qzHomoCtrlRect() override;

    //! The base behaviour, then positionChanged, on every call (also an unchanged position,
    //! also through setPosition(x, y)).
    void setPosition(const ofVec2f& position) override;
    using qzContainer::setPosition;
    //! A one-pixel-inset outline in outlineColor and the index as a red label at (5, 15).
    void draw() override;

    //! The pointer in the handle's own coordinates at the last press.
    ofVec2f getPressPoint() const { return pressPoint; }

    ofEvent<CtrlRectEventArgs> positionChanged; //!< raised by every setPosition
    qzColorRGB outlineColor{0.0f, 1.0f, 0.0f};  //!< set by the quad's selection
    int index = 0;                              //!< the control point's index in the grid

private:
    // Brings the handle in front of its siblings and remembers the grab point.
    void onPressed(qzMouseEventArgs& args);
    // Moves so the grabbed point stays under the pointer, centre clamped into the parent.
    void onDragged(qzMouseEventArgs& args);

    ofVec2f pressPoint; // grab point of the last press, own coordinates
};
