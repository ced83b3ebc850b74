#pragma once
// An XML settings document with a cursor. Operations address elements by tag relative to the
// current level (the document itself until pushTag enters an element). A tag may be a path
// "PARENT:CHILD": every part but the last names the first element of that name, created by
// the setters when missing; `which` picks among the elements named by the last part.
//
// The document may hold several top-level elements; they load and save in order. Numbers are
// read from the leading number of an element's text; text with no number, or a number that is
// not finite or does not fit, gives the default. Relative file paths are in the data folder.
//
// Files are outside input: only a regular file is read (opened without blocking, so a FIFO or
// a device in its place is refused at once), of at most MAX_FILE_BYTES, nested at most
// MAX_DEPTH elements deep.
#include <memory>
#include <string>

class ofxXmlSettings {
public:
    //! Largest settings file read: far above what a mapping file at the loader's bounds holds.
    static constexpr long long MAX_FILE_BYTES = 64LL << 20;
    //! Deepest element nesting accepted (the mapping file uses 4).
    static constexpr int MAX_DEPTH = 32;

    ofxXmlSettings();
    ~ofxXmlSettings();
    ofxXmlSettings(ofxXmlSettings&&) noexcept;
    ofxXmlSettings& operator=(ofxXmlSettings&&) noexcept;
    ofxXmlSettings(const ofxXmlSettings&) = delete;
    ofxXmlSettings& operator=(const ofxXmlSettings&) = delete;

    //! Replaces the document by the file's; false (document unchanged, one log line) when the
    //! file is missing, not a regular file, too large, not well-formed or nested too deep.
    //! Either way the cursor is back at the document level.
    bool loadFile(const std::string& path);
    //! Writes the whole document through a temporary file in the same folder, renamed over the
    //! old file, so a failed write leaves the old file whole. The folder must exist. The new
    //! file takes the old regular file's permission bits (no setuid, setgid or sticky), else
    //! 0644 under the umask; a link in the file's place is replaced, not followed. A read-only
    //! file is not replaced (false, logged). Temporary files left by a killed save are removed.
    bool saveFile(const std::string& path);
    //! As loadFile, from text.
    bool loadFromBuffer(const std::string& text);
    //! The whole document as saveFile writes it.
    void copyXmlToString(std::string& text) const;
    //! Removes every child of the current level.
    void clear();

    //! Enters element `which` of that tag; false (a warning logged, cursor unchanged) when absent.
    bool pushTag(const std::string& tag, int which = 0);
    //! Returns to the level before the last pushTag; stays at the document level when there.
    //! Returns the new push level.
    int popTag();
    //! The number of pushTag calls not yet popped: 0 at the document level.
    int getPushLevel() const;

    //! Appends an empty element; returns its index among the elements of its name (-1 for an
    //! invalid name).
    int addTag(const std::string& tag);
    //! The number of elements of that tag.
    int getNumTags(const std::string& tag) const;

    //! Writes the text of element `which`, appending the element when it is missing; returns
    //! its index among its name (-1 for an invalid name, nothing written). Doubles are written
    //! in the shortest form that reads back as the same value, and a double holding a float in
    //! the shortest form that reads back as that float.
    int setValue(const std::string& tag, int value, int which = 0);
    int setValue(const std::string& tag, double value, int which = 0);
    int setValue(const std::string& tag, const std::string& value, int which = 0);
    //! The text of element `which` read as the default's type; the default when it is missing.
    int getValue(const std::string& tag, int defaultValue, int which = 0) const;
    double getValue(const std::string& tag, double defaultValue, int which = 0) const;
    std::string getValue(const std::string& tag, const std::string& defaultValue, int which = 0) const;
    //! Appends an element holding the value; returns its index among its name (-1 when invalid).
    int addValue(const std::string& tag, int value);
    int addValue(const std::string& tag, double value);
    int addValue(const std::string& tag, const std::string& value);

    //! Sets an attribute of element `which`, appending the element when it is missing; returns
    //! the element's index among its name (-1 for an invalid name, nothing written).
    int setAttribute(const std::string& tag, const std::string& attribute, int value, int which = 0);
    int setAttribute(const std::string& tag, const std::string& attribute, double value, int which = 0);
    int setAttribute(const std::string& tag, const std::string& attribute, const std::string& value,
                     int which = 0);
    //! An attribute of element `which` read as the default's type; the default when missing.
    int getAttribute(const std::string& tag, const std::string& attribute, int defaultValue,
                     int which = 0) const;
    double getAttribute(const std::string& tag, const std::string& attribute, double defaultValue,
                        int which = 0) const;
    std::string getAttribute(const std::string& tag, const std::string& attribute,
                             const std::string& defaultValue, int which = 0) const;

private:
    struct Document;
    // Parses text into the document when it is well-formed and not nested too deep.
    bool accept(const std::string& text, const std::string& source);
    std::unique_ptr<Document> doc;
};
