// Sections: document and cursor; tag paths; number text; files; values and attributes.
#include "ofxXmlSettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "ofFileUtils.h"
#include "ofLog.h"

namespace {
const char* const kModule = "ofxXmlSettings";
// Keeps text that is only blanks (a name of spaces), and everything else the defaults keep.
const unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
} // namespace

// ---- document and cursor ---------------------------------------------------------------

namespace {

// The last element reached by its index among its name (pushTag, addTag), so that walking or
// building a long list in order costs one step per element instead of a walk from its start.
// Only appends happen between resets, so a remembered index stays right; every removal resets.
struct IndexHint {
    pugi::xml_node parent;
    std::string name;
    int which = -1;
    pugi::xml_node node;

    void remember(pugi::xml_node p, const std::string& n, int w, pugi::xml_node found) {
        parent = p;
        name = n;
        which = w;
        node = found;
    }
    void reset() { *this = IndexHint(); }
    bool covers(pugi::xml_node p, const std::string& n) const {
        return which >= 0 && p == parent && n == name;
    }
};

} // namespace

struct ofxXmlSettings::Document {
    pugi::xml_document xml;
    std::vector<pugi::xml_node> levels; // entered elements, innermost last
    IndexHint hint;

    pugi::xml_node current() const { return levels.empty() ? pugi::xml_node(xml) : levels.back(); }
};

ofxXmlSettings::ofxXmlSettings() : doc(std::make_unique<Document>()) {}
ofxXmlSettings::~ofxXmlSettings() = default;
ofxXmlSettings::ofxXmlSettings(ofxXmlSettings&&) noexcept = default;
ofxXmlSettings& ofxXmlSettings::operator=(ofxXmlSettings&&) noexcept = default;

void ofxXmlSettings::clear() {
    doc->hint.reset();
    doc->current().remove_children();
}

int ofxXmlSettings::popTag() {
    if (!doc->levels.empty()) doc->levels.pop_back();
    return getPushLevel();
}

int ofxXmlSettings::getPushLevel() const {
    return static_cast<int>(doc->levels.size());
}

// ---- tag paths ---------------------------------------------------------------------------

namespace {

std::vector<std::string> splitPath(const std::string& tag) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto colon = tag.find(':', start);
        parts.push_back(tag.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

// An XML name, kept to what every reader accepts: it must start with a letter, '_' or a
// non-ASCII byte, and go on with those, digits, '-' or '.'. Anything else would make the
// saved file unreadable.
bool isValidName(const std::string& name) {
    if (name.empty()) return false;
    for (std::string::size_type i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool start = std::isalpha(c) || c == '_' || c >= 0x80;
        const bool rest = std::isdigit(c) || c == '-' || c == '.';
        if (!(start || (i > 0 && rest))) return false;
    }
    return true;
}

bool isValidPath(const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        if (!isValidName(part)) return false;
    return true;
}

pugi::xml_node nthChild(pugi::xml_node parent, const std::string& name, int which) {
    if (which < 0) return {};
    pugi::xml_node child = parent.child(name.c_str());
    for (int i = 0; child && i < which; ++i)
        child = child.next_sibling(name.c_str());
    return child;
}

int indexAmongName(pugi::xml_node node) {
    int index = 0;
    for (pugi::xml_node n = node.previous_sibling(node.name()); n; n = n.previous_sibling(node.name()))
        ++index;
    return index;
}

// The parent of the path's last part: the first element of each earlier part, created when
// `create` is set. Empty when an earlier part is missing (or the path is invalid).
pugi::xml_node parentOf(pugi::xml_node level, const std::vector<std::string>& parts, bool create) {
    if (!isValidPath(parts)) return {};
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        pugi::xml_node next = level.child(parts[i].c_str());
        if (!next && create) next = level.append_child(parts[i].c_str());
        if (!next) return {};
        level = next;
    }
    return level;
}

pugi::xml_node findElement(pugi::xml_node level, const std::string& tag, int which) {
    const auto parts = splitPath(tag);
    const pugi::xml_node parent = parentOf(level, parts, false);
    return parent ? nthChild(parent, parts.back(), which) : pugi::xml_node();
}

// Element `which` of the path, appended when missing. Empty for an invalid path.
pugi::xml_node findOrAddElement(pugi::xml_node level, const std::string& tag, int which) {
    const auto parts = splitPath(tag);
    pugi::xml_node parent = parentOf(level, parts, true);
    if (!parent) {
        ofLogError(kModule) << "\"" << tag << "\" is not a valid tag; nothing written";
        return {};
    }
    pugi::xml_node element = nthChild(parent, parts.back(), which);
    return element ? element : parent.append_child(parts.back().c_str());
}

// Element `which` of `name` under `parent`, starting from the hint when it lies at or before it.
pugi::xml_node hintedChild(IndexHint& hint, pugi::xml_node parent, const std::string& name, int which) {
    pugi::xml_node found;
    if (which >= 0 && hint.covers(parent, name) && which >= hint.which) {
        found = hint.node;
        for (int i = hint.which; found && i < which; ++i)
            found = found.next_sibling(name.c_str());
    } else {
        found = nthChild(parent, name, which);
    }
    if (found) hint.remember(parent, name, which, found);
    return found;
}

} // namespace

bool ofxXmlSettings::pushTag(const std::string& tag, int which) {
    const auto parts = splitPath(tag);
    const pugi::xml_node parent = parentOf(doc->current(), parts, false);
    const pugi::xml_node element =
        parent ? hintedChild(doc->hint, parent, parts.back(), which) : pugi::xml_node();
    if (!element) {
        ofLogWarning(kModule) << "pushTag(): tag \"" << tag << "\" not found";
        return false;
    }
    doc->levels.push_back(element);
    return true;
}

int ofxXmlSettings::addTag(const std::string& tag) {
    const auto parts = splitPath(tag);
    pugi::xml_node parent = parentOf(doc->current(), parts, true);
    if (!parent) {
        ofLogError(kModule) << "addTag(): \"" << tag << "\" is not a valid tag";
        return -1;
    }
    const pugi::xml_node added = parent.append_child(parts.back().c_str());
    IndexHint& hint = doc->hint;
    const int index =
        hint.covers(parent, parts.back()) && hint.node.next_sibling(parts.back().c_str()) == added
            ? hint.which + 1
            : indexAmongName(added);
    hint.remember(parent, parts.back(), index, added);
    return index;
}

int ofxXmlSettings::getNumTags(const std::string& tag) const {
    const auto parts = splitPath(tag);
    const pugi::xml_node parent = parentOf(doc->current(), parts, false);
    if (!parent) return 0;
    int count = 0;
    for (pugi::xml_node n = parent.child(parts.back().c_str()); n; n = n.next_sibling(parts.back().c_str()))
        ++count;
    return count;
}

// ---- number text -------------------------------------------------------------------------

namespace {

// The start of the leading number: blanks and a plus sign skipped (from_chars takes neither).
const char* numberStart(const char* text, const char* end) {
    while (text < end && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (text + 1 < end && text[0] == '+' && text[1] != '-') ++text;
    return text;
}

int readInt(const char* text, int fallback) {
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto result = std::from_chars(numberStart(text, end), end, value);
    return result.ec == std::errc() ? value : fallback;
}

double readDouble(const char* text, double fallback) {
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const auto result = std::from_chars(numberStart(text, end), end, value);
    return result.ec == std::errc() && std::isfinite(value) ? value : fallback;
}

std::string formatDouble(double value) {
    char buffer[64];
    const float narrow = static_cast<float>(value);
    if (std::isfinite(value) && static_cast<double>(narrow) == value) {
        // Widened floats: their own shortest form, when reading it as a double and narrowing
        // gives the same float back.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, narrow);
        double back = 0.0;
        std::from_chars(buffer, result.ptr, back);
        if (static_cast<float>(back) == narrow) return std::string(buffer, result.ptr);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace

// ---- files -------------------------------------------------------------------------------

namespace {

bool parsedWell(const pugi::xml_parse_result& result, const std::string& source) {
    if (!result)
        ofLogWarning(kModule) << "couldn't load \"" << source << "\": " << result.description()
                              << " at offset " << result.offset;
    return bool(result);
}

// Whether elements nest deeper than `limit`, found without recursion (the document may be a
// chain of any length).
bool nestedDeeperThan(const pugi::xml_node& document, int limit) {
    int depth = 0;
    pugi::xml_node node = document.first_child();
    if (node) depth = 1;
    while (node) {
        if (depth > limit && node.type() == pugi::node_element) return true;
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && node != document && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (!node || node == document) break;
        node = node.next_sibling();
    }
    return false;
}

bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// The mode for the new file: the old regular file's permission bits (never setuid, setgid or
// sticky), else 0644 under the umask. A link's target lends nothing: the link is replaced,
// not followed. False when the old file is read-only: that is the owner's wish to keep it.
bool newFileMode(const std::string& path, mode_t& mode) {
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Root may write anything: only the mode bits say read-only there.
        const bool writable =
            (old.st_mode & 0222) != 0 &&
            (::geteuid() == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0);
        mode = old.st_mode & 0777;
        return writable;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
    return true;
}

// Temporary files are "<file>.saving-<pid>-XXXXXX" beside the file, so that one left by a
// save that was killed can be told from anything else and from a save still running.
const char* const kTempMark = ".saving-";

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pid in a temporary file name of `base`, or 0 when the name is not one.
pid_t tempOwner(const std::string& name, const std::string& base) {
    const std::string prefix = base + kTempMark;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t i = prefix.size();
    long long pid = 0;
    const std::size_t digits = i;
    while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && i - digits < 10)
        pid = pid * 10 + (name[i++] - '0');
    if (i == digits || i >= name.size() || name[i] != '-' || name.size() - i - 1 != 6) return 0;
    for (std::size_t k = i + 1; k < name.size(); ++k)
        if (!std::isalnum(static_cast<unsigned char>(name[k]))) return 0;
    return pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of `path` whose saving process no longer exists.
void removeStaleTemporaries(const std::string& path) {
    const std::string base = baseOf(path);
    DIR* dir = ::opendir(folderOf(path).c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = tempOwner(name, base);
        if (owner == 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue; // still saving, or not ours to judge
        struct stat st;
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            ofLogNotice(kModule) << "removed \"" << name << "\", left by a save that did not finish";
    }
    ::closedir(dir);
}

} // namespace

bool ofxXmlSettings::loadFile(const std::string& path) {
    const std::string full = ofToDataPath(path);
    doc->levels.clear();
    std::string text;
    return ofFile::read(full, text, MAX_FILE_BYTES, kModule, false) && accept(text, full);
}

bool ofxXmlSettings::loadFromBuffer(const std::string& text) {
    doc->levels.clear();
    return accept(text, "buffer");
}

bool ofxXmlSettings::accept(const std::string& text, const std::string& source) {
    pugi::xml_document parsed;
    if (!parsedWell(parsed.load_buffer(text.data(), text.size(), kParseOptions), source)) return false;
    // pugixml removes children recursively: a deep chain kept would overflow the stack at
    // the next clear or removal.
    if (nestedDeeperThan(parsed, MAX_DEPTH)) {
        ofLogWarning(kModule) << "couldn't load \"" << source << "\": elements nested deeper than "
                              << MAX_DEPTH << " levels";
        return false;
    }
    doc->hint.reset();
    doc->xml = std::move(parsed);
    return true;
}

void ofxXmlSettings::copyXmlToString(std::string& text) const {
    std::ostringstream out;
    doc->xml.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    text = out.str();
}

bool ofxXmlSettings::saveFile(const std::string& path) {
    const std::string full = ofToDataPath(path);
    std::string text;
    copyXmlToString(text);

    mode_t mode = 0;
    if (!newFileMode(full, mode)) {
        ofLogError(kModule) << "couldn't save \"" << full << "\": the file is read-only";
        return false;
    }
    removeStaleTemporaries(full);
    std::string temp = full + kTempMark + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0) {
        ofLogError(kModule) << "couldn't save \"" << full << "\": " << std::strerror(errno);
        return false;
    }
    // The old file is replaced only by a complete, flushed new one.
    bool ok = writeAll(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), full.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) return true;
    ofLogError(kModule) << "couldn't save \"" << full << "\": " << std::strerror(error);
    ::unlink(temp.c_str());
    return false;
}

// ---- values and attributes ---------------------------------------------------------------

namespace {

int setText(pugi::xml_node level, const std::string& tag, const std::string& text, int which) {
    pugi::xml_node element = findOrAddElement(level, tag, which);
    if (!element) return -1;
    element.text().set(text.c_str());
    return indexAmongName(element);
}

int setAttributeText(pugi::xml_node level, const std::string& tag, const std::string& attribute,
                     const std::string& text, int which) {
    if (!isValidName(attribute)) {
        ofLogError(kModule) << "\"" << attribute << "\" is not a valid attribute name; nothing written";
        return -1;
    }
    pugi::xml_node element = findOrAddElement(level, tag, which);
    if (!element) return -1;
    pugi::xml_attribute a = element.attribute(attribute.c_str());
    if (!a) a = element.append_attribute(attribute.c_str());
    a.set_value(text.c_str());
    return indexAmongName(element);
}

// The element's text, or null when the element is missing.
const char* textOf(pugi::xml_node level, const std::string& tag, int which) {
    const pugi::xml_node element = findElement(level, tag, which);
    return element ? element.text().get() : nullptr;
}

const char* attributeOf(pugi::xml_node level, const std::string& tag, const std::string& attribute,
                        int which) {
    const pugi::xml_attribute a = findElement(level, tag, which).attribute(attribute.c_str());
    return a ? a.value() : nullptr;
}

int appendText(pugi::xml_node level, const std::string& tag, const std::string& text) {
    // One past the last element of that name is always a new one.
    const auto parts = splitPath(tag);
    const pugi::xml_node parent = parentOf(level, parts, false);
    int count = 0;
    if (parent)
        for (pugi::xml_node n = parent.child(parts.back().c_str()); n;
             n = n.next_sibling(parts.back().c_str()))
            ++count;
    return setText(level, tag, text, count);
}

} // namespace

int ofxXmlSettings::setValue(const std::string& tag, int value, int which) {
    return setText(doc->current(), tag, std::to_string(value), which);
}

int ofxXmlSettings::setValue(const std::string& tag, double value, int which) {
    return setText(doc->current(), tag, formatDouble(value), which);
}

int ofxXmlSettings::setValue(const std::string& tag, const std::string& value, int which) {
    return setText(doc->current(), tag, value, which);
}

int ofxXmlSettings::getValue(const std::string& tag, int defaultValue, int which) const {
    const char* text = textOf(doc->current(), tag, which);
    return text ? readInt(text, defaultValue) : defaultValue;
}

double ofxXmlSettings::getValue(const std::string& tag, double defaultValue, int which) const {
    const char* text = textOf(doc->current(), tag, which);
    return text ? readDouble(text, defaultValue) : defaultValue;
}

std::string ofxXmlSettings::getValue(const std::string& tag, const std::string& defaultValue,
                                     int which) const {
    const char* text = textOf(doc->current(), tag, which);
    return text ? std::string(text) : defaultValue;
}

int ofxXmlSettings::addValue(const std::string& tag, int value) {
    return appendText(doc->current(), tag, std::to_string(value));
}

int ofxXmlSettings::addValue(const std::string& tag, double value) {
    return appendText(doc->current(), tag, formatDouble(value));
}

int ofxXmlSettings::addValue(const std::string& tag, const std::string& value) {
    return appendText(doc->current(), tag, value);
}

int ofxXmlSettings::setAttribute(const std::string& tag, const std::string& attribute, int value, int which) {
    return setAttributeText(doc->current(), tag, attribute, std::to_string(value), which);
}

int ofxXmlSettings::setAttribute(const std::string& tag, const std::string& attribute, double value,
                                 int which) {
    return setAttributeText(doc->current(), tag, attribute, formatDouble(value), which);
}

int ofxXmlSettings::setAttribute(const std::string& tag, const std::string& attribute,
                                 const std::string& value, int which) {
    return setAttributeText(doc->current(), tag, attribute, value, which);
}

int ofxXmlSettings::getAttribute(const std::string& tag, const std::string& attribute, int defaultValue,
                                 int which) const {
    const char* text = attributeOf(doc->current(), tag, attribute, which);
    return text ? readInt(text, defaultValue) : defaultValue;
}

double ofxXmlSettings::getAttribute(const std::string& tag, const std::string& attribute, double defaultValue,
                                    int which) const {
    const char* text = attributeOf(doc->current(), tag, attribute, which);
    return text ? readDouble(text, defaultValue) : defaultValue;
}

std::string ofxXmlSettings::getAttribute(const std::string& tag, const std::string& attribute,
                                         const std::string& defaultValue, int which) const {
    const char* text = attributeOf(doc->current(), tag, attribute, which);
    return text ? std::string(text) : defaultValue;
}
