#include "ofFileUtils.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "ofLog.h"

#ifndef QZ_DATA_DIR
#define QZ_DATA_DIR "data"
#endif

namespace fs = std::filesystem;

namespace {

std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The data root is process-wide, like the data folder it names.
struct DataRoot {
    std::mutex mutex;
    std::string root = withTrailingSlash(QZ_DATA_DIR);
};

DataRoot& dataRoot() {
    static DataRoot instance;
    return instance;
}

std::string resolve(const std::string& path, bool relativeToData) {
    return relativeToData ? ofToDataPath(path) : path;
}

}  // namespace

std::string ofGetDataPathRoot() {
    DataRoot& data = dataRoot();
    std::lock_guard<std::mutex> lock(data.mutex);
    return data.root;
}

void ofSetDataPathRoot(const std::string& root) {
    DataRoot& data = dataRoot();
    std::lock_guard<std::mutex> lock(data.mutex);
    data.root = withTrailingSlash(root);
}

std::string ofToDataPath(const std::string& path, bool absolute) {
    if (fs::path(path).is_absolute()) return path;
    std::string result = ofGetDataPathRoot() + path;
    if (absolute && !fs::path(result).is_absolute()) {
        std::error_code error;
        fs::path full = fs::absolute(result, error);
        if (!error) result = full.string();
    }
    return result;
}

bool ofDirectory::createDirectory(const std::string& path, bool relativeToData, bool recursive) {
    const std::string full = resolve(path, relativeToData);
    std::error_code error;
    if (fs::is_directory(full, error)) return true;
    if (recursive) {
        fs::create_directories(full, error);
    } else {
        fs::create_directory(full, error);
    }
    std::error_code check;
    if (fs::is_directory(full, check)) return true;
    ofLogError("ofDirectory") << "createDirectory(): couldn't create \"" << full << "\": "
                              << (error ? error.message() : "not a folder");
    return false;
}

bool ofDirectory::doesDirectoryExist(const std::string& path, bool relativeToData) {
    std::error_code error;
    return fs::is_directory(resolve(path, relativeToData), error);
}

bool ofFile::doesFileExist(const std::string& path, bool relativeToData) {
    std::error_code error;
    const fs::path full = resolve(path, relativeToData);
    return fs::exists(full, error) && !fs::is_directory(full, error);
}

bool ofFile::removeFile(const std::string& path, bool relativeToData) {
    std::error_code error;
    const fs::path full = resolve(path, relativeToData);
    if (fs::is_directory(full, error)) return false;
    return fs::remove(full, error);
}
