#pragma once
// Shared pieces of the renderer tests: a temporary data folder and small readers of the state.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ofFileUtils.h"
#include "qzHomoRendererUI.h"

namespace renderertest {

using Border = qzHomoRendererUI::Border;

//! A data folder of its own for the test's lifetime.
class TempDataRoot {
public:
    TempDataRoot() : previous(ofGetDataPathRoot()) {
        char pattern[] = "/tmp/qz_renderer_XXXXXX";
        if (mkdtemp(pattern) != nullptr) root = pattern;
        ofSetDataPathRoot(root.string() + "/");
    }
    ~TempDataRoot() {
        ofSetDataPathRoot(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    std::filesystem::path path(const std::string& relative) const { return root / relative; }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(path(relative).parent_path());
        std::ofstream(path(relative), std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string previous;
    std::filesystem::path root;
};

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
