#pragma once
// Shared pieces of the renderer tests: a temporary data folder and small readers of the state.
#include <gtest/gtest.h>

#include <vector>

#include "qzHomoRendererUI.h"
#include "qzTempDataRoot.h"

namespace renderertest {

using Border = qzHomoRendererUI::Border;

using qztest::TempDataRoot;

//! The colour keys of one border of a quad.
inline std::vector<float> keysOf(qzHomoUI* homo, qzHomoOverlap::BorderType border) {
    return homo->getSeamlessUnit().getColorKeys(Border(border));
}

//! The destination rectangle of a quad's 1 x 1 layout grid (top-left corner, size).
inline ofRectangle layoutRect(qzHomoUI* homo) {
    const qzHomoGrid g = homo->getGrid();
    const ofVec2f tl = g.getTopLeftPoint().second;
    const ofVec2f br = g.getBottomRightPoint().second;
    return ofRectangle(tl.x, tl.y, br.x - tl.x, br.y - tl.y);
}

//! Records a renderer mouse event.
struct MouseRecorder {
    std::vector<qzMouseEventArgs> events;
    void onEvent(qzMouseEventArgs& args) { events.push_back(args); }
};

} // namespace renderertest
