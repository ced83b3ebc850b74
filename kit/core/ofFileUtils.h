#pragma once
// The data folder and a few file-system queries.
//
// Relative paths given to the kit name files in the data folder. Its root is the
// build's data folder (the CMake cache value QZ_DATA_DIR) until a program or a
// test sets another one with ofSetDataPathRoot.
#include <cstdint>
#include <string>

//! `path` inside the data folder; an absolute path is returned unchanged. With
//! `absolute` a relative data root is completed from the working directory.
std::string ofToDataPath(const std::string& path, bool absolute = false);
//! Sets the data folder's root for every later ofToDataPath.
void ofSetDataPathRoot(const std::string& root);
//! The current root, with a trailing '/'.
std::string ofGetDataPathRoot();

//! Folder queries and creation.
class ofDirectory {
public:
    //! Creates the folder (and, when `recursive`, its missing parents); true when the
    //! folder exists afterwards. A failure logs one error line.
    static bool createDirectory(const std::string& path, bool relativeToData = true, bool recursive = false);
    //! Whether `path` names an existing folder.
    static bool doesDirectoryExist(const std::string& path, bool relativeToData = true);
};

//! File queries.
class ofFile {
public:
    //! Whether `path` names an existing file that is not a folder.
    static bool doesFileExist(const std::string& path, bool relativeToData = true);
    //! Deletes the file; true when it existed and is gone.
    static bool removeFile(const std::string& path, bool relativeToData = true);
    //! Reads a whole file that comes from outside (settings, images). Only a regular file of
    //! at most `maxBytes` is read, opened without blocking, so a FIFO or a device in its place
    //! is refused at once, unread. On refusal `contents` is empty and one warning line under
    //! `module` names the file and the reason.
    static bool read(const std::string& path, std::string& contents, std::uint64_t maxBytes,
                     const char* module, bool relativeToData = true);
};
