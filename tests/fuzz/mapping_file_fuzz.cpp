// Feeds arbitrary bytes to the mapping file loader. Whatever the file held, the renderer must
// neither crash nor run away, every quad's mesh must name only vertices it has, and what the
// load built must save, load and save again to the same file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "qzHomoRendererUI.h"

namespace {

std::string root;

std::string readAll(const std::string& name) {
    std::ifstream in(root + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

qzHomoRendererUI& renderer() {
    static std::unique_ptr<qzHomoRendererUI> instance = [] {
        char pattern[] = "/tmp/qz_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr) abort();
        root = std::string(pattern) + "/";
        ofSetDataPathRoot(root);
        ofSetLogLevel(OF_LOG_FATAL_ERROR);
        auto r = std::make_unique<qzHomoRendererUI>(1, 1);
        r->setSize(ofVec2f(1280, 960));
        return r;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzHomoRendererUI& r = renderer();
    {
        std::ofstream out(root + "in.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    r.loadSetting("in.xml");
    // A frame step builds every quad's mesh from what the file gave (no GL: no input texture).
    r.refresh();
    for (qzHomoUI* homo : r.getHomos()) {
        const std::size_t vertices = homo->getMeshVertices().size();
        if (homo->getMeshTexCoords().size() != vertices) abort();
        for (unsigned int index : homo->getMeshIndices())
            if (index >= vertices) abort();
    }
    r.saveSetting("a.xml");
    r.loadSetting("a.xml");
    r.saveSetting("b.xml");
    if (readAll("a.xml") != readAll("b.xml")) {
        std::fprintf(stderr, "a loaded mapping did not save back the same\n");
        abort();
    }
    return 0;
}
