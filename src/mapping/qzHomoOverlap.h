#pragma once
// The overlap bands of a quad's four edges and the enum naming an edge.
#include <cstddef>

#include "ofxEnum.h"

//! The widths of the four overlap bands, each a fraction 0..1 of the region of interest's width
//! (left, right) or height (top, bottom). Half of a band lies outside the region, half inside.
class qzHomoOverlap {
public:
    //! An edge, or all four. The enumerators run left, right, bottom, top while the fields run
    //! left, right, top, bottom: map between them by name, never by position.
    enum BorderType {
        ALL_BORDER = 0,
        LEFT_BORDER = 1,
        RIGHT_BORDER = 2,
        BOTTOM_BORDER = 3,
        TOP_BORDER = 4,
    };

    //! No overlap on any edge.
    qzHomoOverlap() = default;
    //! Each width clamped into 0..1 (a NaN becomes 0).
    qzHomoOverlap(float left, float right, float top, float bottom);

    //! Sets one edge by the border's number, clamped into 0..1 (a NaN becomes 0); ALL_BORDER
    //! and any number that names no single edge set all four.
    void set(const ofxEnum<BorderType>& border, float value);

    //! No band on any edge.
    bool isZero() const { return left == 0.0f && right == 0.0f && top == 0.0f && bottom == 0.0f; }

    float left = 0.0f;   //!< left band, fraction of the width
    float right = 0.0f;  //!< right band, fraction of the width
    float top = 0.0f;    //!< top band (smaller y), fraction of the height
    float bottom = 0.0f; //!< bottom band, fraction of the height
};

//! The border type's names; the number of an enumerator is its index.
template <> struct ofxEnumTable<qzHomoOverlap::BorderType> {
    static constexpr const char* names[] = {"ALL_BORDER", "LEFT_BORDER", "RIGHT_BORDER", "BOTTOM_BORDER",
                                            "TOP_BORDER"};
    static constexpr const int* values = nullptr;
    static constexpr std::size_t count = 5;
};
