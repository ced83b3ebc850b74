#pragma once
// A file's contents and a folder's listing, to tell what a run wrote where.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace qztest {

//! A file's contents; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

//! Every path under `root` with what it is: "folder", "link", or a file's size and a hash of its
//! contents. Empty when `root` is not a folder.
inline std::map<std::string, std::string> listing(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code error;
    if (!fs::is_directory(root, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string& kind = files[entry.path().lexically_relative(root).string()];
        if (entry.is_symlink()) {
            kind = "link";
        } else if (entry.is_directory()) {
            kind = "folder";
        } else {
            const std::string contents = slurp(entry.path());
            kind = std::to_string(contents.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>()(contents));
        }
    }
    return files;
}

} // namespace qztest
