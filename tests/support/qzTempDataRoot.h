#pragma once
// A data folder of its own for a test's lifetime: made under /tmp, set as the kit's data root,
// removed again with the previous root put back.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ofFileUtils.h"

namespace qztest {

class TempDataRoot {
public:
    TempDataRoot() : previous(ofGetDataPathRoot()) {
        char pattern[] = "/tmp/qz_test_data_XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary data folder");
        root = pattern;
        ofSetDataPathRoot(root.string() + "/");
    }
    ~TempDataRoot() {
        ofSetDataPathRoot(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    //! The folder itself.
    const std::filesystem::path& dir() const { return root; }
    //! A path inside it.
    std::filesystem::path path(const std::string& relative) const { return root / relative; }
    //! Writes `text` to a file inside it, making its folders.
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(path(relative).parent_path());
        std::ofstream(path(relative), std::ios::binary) << text;
    }
    //! A file's contents; empty when it cannot be read.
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

} // namespace qztest
