/*
 * Keeps one process-wide data-folder root behind a mutex and joins relative kit paths onto it. The
 * folder and file helpers pass their argument through ofToDataPath when relativeToData is set,
 * then query or change the file system through the error_code overloads of std::filesystem, so
 * none of them throws. read opens the file without blocking and uses fstat to check that the
 * descriptor is a regular file of at most maxBytes. It then reads in chunks, and on any refusal
 * logs one warning and leaves contents empty.
 */
#include "ofFileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "ofLog.h"

#ifndef QZ_DATA_DIR
// Used only when the build does not define QZ_DATA_DIR; a relative root like this one is resolved
// against the working directory.
#define QZ_DATA_DIR "data"
#endif

namespace fs = std::filesystem;

namespace {

// The trailing '/' lets the root and a relative path join by plain concatenation; an empty string
// becomes "/".
std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The data root is process-wide, like the data folder it names.
struct DataRoot {
    std::mutex mutex;
    std::string root = withTrailingSlash(QZ_DATA_DIR);
};

// A function-local static is built on first use, so the root does not depend on the order in which
// other files' statics are initialised.
DataRoot& dataRoot() {
    static DataRoot instance;
    return instance;
}

std::string resolve(const std::string& path, bool relativeToData) {
    return relativeToData ? ofToDataPath(path) : path;
}

} // namespace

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
    // An absolute path skips the root even when `absolute` is asked for.
    if (fs::path(path).is_absolute()) return path;
    // For example, root "data/" and "img/a.png" give "data/img/a.png".
    std::string result = ofGetDataPathRoot() + path;
    if (absolute && !fs::path(result).is_absolute()) {
        std::error_code error;
        fs::path full = fs::absolute(result, error);
        // If the working directory can't be read, the relative result is returned as it is.
        if (!error) result = full.string();
    }
    return result;
}

bool ofDirectory::createDirectory(const std::string& path, bool relativeToData, bool recursive) {
    const std::string full = resolve(path, relativeToData);
    std::error_code error;
    // An existing folder succeeds without any creation call.
    if (fs::is_directory(full, error)) return true;
    if (recursive) {
        fs::create_directories(full, error);
    } else {
        fs::create_directory(full, error);
    }
    // A separate error_code keeps the creation error for the message; a folder made by someone
    // else in the meantime still counts as success.
    std::error_code check;
    if (fs::is_directory(full, check)) return true;
    ofLogError("ofDirectory") << "createDirectory(): couldn't create \"" << full
                              << "\": " << (error ? error.message() : "not a folder");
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
    // fs::remove would also delete an empty folder, so folders are refused here.
    if (fs::is_directory(full, error)) return false;
    return fs::remove(full, error);
}

bool ofFile::read(const std::string& path, std::string& contents, std::uint64_t maxBytes, const char* module,
                  bool relativeToData) {
    const std::string full = resolve(path, relativeToData);
    contents.clear();
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ofLogWarning(module) << "couldn't load \"" << full << "\": " << std::strerror(errno);
        return false;
    }
    struct stat st;
    // Built before the checks and alive until the end, so `refusal` may point into it.
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    const char* refusal = nullptr;
    if (::fstat(fd, &st) != 0) {
        refusal = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        refusal = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        refusal = tooLarge.c_str();
    }
    if (refusal == nullptr) {
        contents.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than treated as a failure.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                refusal = std::strerror(errno);
                break;
            }
            if (got == 0) break;
            contents.append(buffer, static_cast<std::size_t>(got));
            // The limit is checked again while reading because the file can grow after fstat.
            if (contents.size() > maxBytes) {
                refusal = tooLarge.c_str(); // it grew while read
                break;
            }
        }
    }
    ::close(fd);
    if (refusal != nullptr) {
        ofLogWarning(module) << "couldn't load \"" << full << "\": " << refusal;
        contents.clear();
        // shrink_to_fit returns the reserved capacity, which can be up to maxBytes.
        contents.shrink_to_fit();
        return false;
    }
    return true;
}
