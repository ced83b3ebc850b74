/*
 * Resolves the program's data folder from a snapshot of the process. fromProcess gathers the
 * command-line name, the environment variables, the resolved executable path, the working folder
 * and the home folder. ofFindDataFolder then tries the named folder, the `data` folder beside the
 * executable, and finally the operator's folder under the data home. Only that last step writes to
 * disk: it makes the folder when missing, and seed copies into it the shipped files it lacks. The
 * filesystem calls report through error_code, so failures become the returned ofDataFolder's error
 * text or log lines rather than exceptions.
 */
#include "ofDataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "ofLog.h"

namespace fs = std::filesystem;

namespace {

const char* const kModule = "ofDataFolder";

std::string fromEnvironment(const char* name) {
    // A missing variable and one set to an empty value both come back empty, and callers treat
    // both as unset.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Absolute and without "." or ".." steps or a trailing separator, so the log line names the
// folder plainly.
fs::path absoluteFrom(const std::string& workingFolder, const std::string& name) {
    fs::path path(name);
    if (path.is_relative()) {
        std::error_code error;
        // With no recorded working folder the process's current folder is asked; if that fails too
        // the base is empty and the name stays relative.
        const fs::path base = workingFolder.empty() ? fs::current_path(error) : fs::path(workingFolder);
        path = base / path;
    }
    path = path.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty filename, e.g. "/srv/qz/data/"
    // becomes "/srv/qz/data"; the root "/" has no relative part and is left alone.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool present(const fs::path& path) {
    std::error_code error;
    // A dangling link or any other entry counts as present, so seed never writes over it; an entry
    // that can't be examined counts as absent.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Copies every regular file of `from` that `to` lacks, keeping the folders; the operator's own
// copies are never replaced. Links and special files in `from` are passed over.
int seed(const fs::path& from, const fs::path& to) {
    int copied = 0;
    std::error_code error;
    // Unreadable subfolders are skipped instead of ending the walk.
    fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, error);
    if (error) {
        ofLogWarning(kModule) << "couldn't read the shipped defaults in \"" << from.string()
                              << "\": " << error.message();
        return 0;
    }
    // increment reports through `error`, which is checked at the top of the next pass; a failure
    // stops the whole walk and keeps the count copied so far.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            ofLogWarning(kModule) << "couldn't read the shipped defaults in \"" << from.string()
                                  << "\": " << error.message();
            break;
        }
        const fs::path target = to / it->path().lexically_relative(from);
        std::error_code step;
        // symlink_status does not follow links, so a link matches neither branch below and is
        // passed over.
        const fs::file_type type = it->symlink_status(step).type();
        if (type == fs::file_type::directory) {
            if (!isFolder(target) && !fs::create_directory(target, step)) {
                ofLogWarning(kModule) << "couldn't make \"" << target.string()
                                      << "\": " << (step ? step.message() : "something else is there");
                // When the target folder can't exist, its contents are not walked, since every
                // copy into it would fail.
                it.disable_recursion_pending();
            }
        } else if (type == fs::file_type::regular && !present(target)) {
            // copy_options::none fails on an existing target, so an operator's file made since
            // present() was checked is still not replaced.
            if (fs::copy_file(it->path(), target, fs::copy_options::none, step)) {
                ++copied;
            } else {
                ofLogWarning(kModule) << "couldn't copy \"" << it->path().string() << "\" to \""
                                      << target.string() << "\": " << step.message();
            }
        }
    }
    return copied;
}

ofDataFolder named(const fs::path& path, const std::string& how) {
    ofDataFolder found;
    // A named folder is never created: it must already exist.
    if (isFolder(path)) {
        found.root = path.string();
        found.origin = how;
    } else {
        found.error = how + " names \"" + path.string() + "\", which is not a folder";
    }
    return found;
}

} // namespace

ofDataFolderSearch ofDataFolderSearch::fromProcess(const std::string& program, const std::string& given) {
    ofDataFolderSearch search;
    search.given = given;
    search.environment = fromEnvironment("QZ_DATA_DIR");
    search.dataHome = fromEnvironment("XDG_DATA_HOME");
    search.home = fromEnvironment("HOME");
    search.program = program;
    std::error_code error;
    // On failure the executable stays empty, which turns off both the beside-the-program step and
    // the shipped defaults.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) search.executable = executable.string();
    const fs::path working = fs::current_path(error);
    if (!error) search.workingFolder = working.string();
    // HOME unset or relative falls back to the account's entry; if that lookup fails, home keeps
    // its value and the search later reports no home folder.
    if (!fs::path(search.home).is_absolute()) {
        // A service started without HOME still has an account.
        std::vector<char> buffer(16384);
        struct passwd entry;
        struct passwd* result = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
            result->pw_dir != nullptr)
            search.home = result->pw_dir;
    }
    return search;
}

ofDataFolder ofFindDataFolder(const ofDataFolderSearch& search) {
    // A given name wins even when it is not a folder: the error is returned without trying the
    // later steps.
    if (!search.given.empty()) return named(absoluteFrom(search.workingFolder, search.given), "--data");
    if (!search.environment.empty())
        return named(absoluteFrom(search.workingFolder, search.environment), "QZ_DATA_DIR");

    const fs::path executable(search.executable);
    const bool knownExecutable = executable.is_absolute();
    if (knownExecutable) {
        const fs::path beside = (executable.parent_path() / "data").lexically_normal();
        if (isFolder(beside)) return named(beside, "the folder beside the program");
    }

    ofDataFolder found;
    fs::path dataHome(search.dataHome);
    if (!dataHome.is_absolute()) {
        if (!fs::path(search.home).is_absolute()) {
            found.error = "no data folder: none named, none beside the program, and no home folder for the "
                          "operator's own";
            return found;
        }
        // E.g. HOME=/home/op and program "qz" give /home/op/.local/share/qz at the next line.
        dataHome = fs::path(search.home) / ".local" / "share";
    }
    const fs::path own = absoluteFrom("", (dataHome / search.program).string());
    std::error_code error;
    // create_directories can return false without an error when a non-folder already holds the
    // name, hence the fallback message.
    if (!isFolder(own) && !fs::create_directories(own, error)) {
        found.error = "couldn't make the operator's data folder \"" + own.string() +
                      "\": " + (error ? error.message() : "something else is there");
        return found;
    }
    found.root = own.string();
    found.origin = "the operator's folder";
    const fs::path shipped =
        knownExecutable
            ? (executable.parent_path().parent_path() / "share" / search.program / "data").lexically_normal()
            : fs::path();
    if (knownExecutable && isFolder(shipped)) {
        // seeded counts only files copied in this search; a later start with everything present
        // reports 0.
        found.seeded = seed(shipped, own);
        found.origin += ", defaults from " + shipped.string();
    } else {
        found.origin += ", no shipped defaults";
        if (knownExecutable) found.origin += " at " + shipped.string();
    }
    return found;
}
