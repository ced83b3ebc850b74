// The XML settings document: cursor, tag paths, numbers, files and the atomic save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ofFileUtils.h"
#include "ofxXmlSettings.h"
#include "qzFedFifo.h"
#include "qzFileSizeLimit.h"
#include "qzTempDataRoot.h"

namespace fs = std::filesystem;

namespace {

class XmlSettings : public testing::Test {
protected:
    // Files live in a fresh temporary root, and relative names given to loadFile and saveFile land
    // there too, as these tests rely on.
    void writeFile(const std::string& name, const std::string& text) { data.write(name, text); }
    std::string readFile(const std::string& name) { return data.read(name); }
    // Every entry in root is counted, folders and temporaries included.
    int filesInRoot() {
        return static_cast<int>(std::distance(fs::directory_iterator(root), fs::directory_iterator()));
    }

    qztest::TempDataRoot data;
    // The reference binds to data's directory; data is declared first, so it is built before this
    // reference is taken.
    const fs::path& root = data.dir();
};

// A mapping-like document: flat values, then repeated records with nested paths.
void writeMapping(ofxXmlSettings& xml) {
    // Three top-level values are written, then two HOMO records. Inside each, four ROI paths share
    // one ROI element, and COLOR_KEYS holds a string with a count attribute.
    xml.setValue("MONITOR_MODE", 1);
    xml.setValue("TARGET_FPS", 60);
    xml.setValue("X", 12.5);
    for (int h = 0; h < 2; ++h) {
        const int index = xml.addTag("HOMO");
        EXPECT_EQ(index, h);
        // An ASSERT here returns from this helper only, not from the test.
        ASSERT_TRUE(xml.pushTag("HOMO", index));
        xml.setValue("ROI:X", 0.25 * h);
        xml.setValue("ROI:Y", 0.5);
        xml.setValue("ROI:W", 0.75);
        xml.setValue("ROI:H", 1.0);
        xml.addTag("COLOR_KEYS");
        ASSERT_TRUE(xml.pushTag("COLOR_KEYS"));
        xml.setValue("LEFT_COLOR_KEYS", std::string("1 0.75 0.5 0.25 0 "));
        xml.setAttribute("LEFT_COLOR_KEYS", "count", std::string("5"));
        // popTag returns the new depth: 1 after leaving COLOR_KEYS, 0 after leaving HOMO.
        EXPECT_EQ(xml.popTag(), 1);
        EXPECT_EQ(xml.popTag(), 0);
    }
}

// Every value writeMapping set is checked, along with the cursor being at document level. Pushes
// and pops are paired, so the helper leaves the cursor where it found it.
void expectMapping(ofxXmlSettings& xml) {
    EXPECT_EQ(xml.getPushLevel(), 0);
    EXPECT_EQ(xml.getValue("MONITOR_MODE", 0), 1);
    EXPECT_EQ(xml.getValue("TARGET_FPS", 0), 60);
    EXPECT_EQ(xml.getValue("X", 0.0), 12.5);
    ASSERT_EQ(xml.getNumTags("HOMO"), 2);
    for (int h = 0; h < 2; ++h) {
        ASSERT_TRUE(xml.pushTag("HOMO", h));
        EXPECT_EQ(xml.getNumTags("ROI"), 1); // four paths, one element
        EXPECT_EQ(xml.getValue("ROI:X", -1.0), 0.25 * h);
        EXPECT_EQ(xml.getValue("ROI:H", -1.0), 1.0);
        ASSERT_TRUE(xml.pushTag("ROI"));
        EXPECT_EQ(xml.getNumTags("X") + xml.getNumTags("Y") + xml.getNumTags("W") + xml.getNumTags("H"), 4);
        xml.popTag();
        ASSERT_TRUE(xml.pushTag("COLOR_KEYS"));
        EXPECT_EQ(xml.getValue("LEFT_COLOR_KEYS", std::string()), "1 0.75 0.5 0.25 0 ");
        EXPECT_EQ(xml.getAttribute("LEFT_COLOR_KEYS", "count", std::string("2")), "5");
        xml.popTag();
        xml.popTag();
    }
}

TEST_F(XmlSettings, DocumentWithSeveralTopLevelElementsRoundTripsThroughAFile) {
    ofxXmlSettings xml;
    writeMapping(xml);
    expectMapping(xml);
    // The subfolder is made first; a later test shows saveFile fails on a missing folder.
    fs::create_directory(root / "settings");
    ASSERT_TRUE(xml.saveFile("settings/homo_setting.xml"));

    ofxXmlSettings loaded;
    ASSERT_TRUE(loaded.loadFile("settings/homo_setting.xml"));
    expectMapping(loaded);

    // Saved again unchanged, the text is the same.
    std::string first, second;
    xml.copyXmlToString(first);
    // An absolute path works as well. Unchanged content saved again gives text identical to the
    // first document.
    ASSERT_TRUE(loaded.saveFile(root.string() + "/again.xml"));
    EXPECT_EQ(readFile("again.xml"), first);
    loaded.copyXmlToString(second);
    EXPECT_EQ(second, first);
}

TEST_F(XmlSettings, HandWrittenFileWithoutRootLoads) {
    // The file has a declaration, a comment and several top-level elements, with no single root.
    writeFile("spout.xml",
              "<?xml version=\"1.0\"?>\n<NAME>  sender one </NAME>\n<SPOUT><NAME>x</NAME></SPOUT>\n"
              "<!-- note --><V>7</V>\n");
    ofxXmlSettings xml;
    ASSERT_TRUE(xml.loadFile("spout.xml"));
    EXPECT_EQ(xml.getValue("V", 0), 7);
    // A failed descent leaves the top level current: NAME is the top-level one.
    EXPECT_FALSE(xml.pushTag("SPOT"));
    // Text is kept as written, leading and trailing spaces included.
    EXPECT_EQ(xml.getValue("NAME", std::string()), "  sender one ");
    EXPECT_TRUE(xml.pushTag("SPOUT"));
    EXPECT_EQ(xml.getValue("NAME", std::string()), "x");
}

TEST_F(XmlSettings, PathsCreateParentsOnceAndReadingCreatesNothing) {
    ofxXmlSettings xml;
    // setValue returns the index of the element it wrote. The parents A and A:B are made once and
    // shared by the second path.
    EXPECT_EQ(xml.setValue("A:B:C", 1), 0);
    EXPECT_EQ(xml.setValue("A:B:D", 2), 0);
    EXPECT_EQ(xml.getNumTags("A"), 1);
    EXPECT_EQ(xml.getNumTags("A:B"), 1);
    EXPECT_EQ(xml.getValue("A:B:D", 0), 2);
    // A missing path yields the default and, as the counts below show, creates neither Q nor A:Z.
    EXPECT_EQ(xml.getValue("A:Z:D", 5), 5);
    EXPECT_EQ(xml.getValue("Q:X", 5.5), 5.5);
    EXPECT_EQ(xml.getNumTags("Q"), 0);
    EXPECT_EQ(xml.getNumTags("A:Z"), 0);
    EXPECT_FALSE(xml.pushTag("A:Z"));
    ASSERT_TRUE(xml.pushTag("A:B"));
    EXPECT_EQ(xml.getValue("C", 0), 1);
    EXPECT_EQ(xml.popTag(), 0);
}

TEST_F(XmlSettings, IndicesAmongSameNamedSiblings) {
    ofxXmlSettings xml;
    // addTag and addValue return the new element's index among siblings of the same name, not
    // among all children, so the second A is 1 although a B lies between.
    EXPECT_EQ(xml.addTag("A"), 0);
    EXPECT_EQ(xml.addTag("B"), 0);
    EXPECT_EQ(xml.addTag("A"), 1);
    EXPECT_EQ(xml.addValue("A", 7), 2);
    EXPECT_EQ(xml.addValue("B", std::string("b")), 1);
    EXPECT_EQ(xml.getNumTags("A"), 3);
    // setValue writes element `which`, appending one only when it is missing.
    EXPECT_EQ(xml.setValue("A", 10), 0);
    EXPECT_EQ(xml.setValue("A", 11, 1), 1);
    EXPECT_EQ(xml.getValue("A", 0, 0), 10);
    EXPECT_EQ(xml.getValue("A", 0, 1), 11);
    EXPECT_EQ(xml.getValue("A", 0, 2), 7);
    EXPECT_EQ(xml.getValue("A", -1, 3), -1);
    // An index past the end appends one element and returns its real index, 3, not 9.
    EXPECT_EQ(xml.setValue("A", 12, 9), 3);
    EXPECT_EQ(xml.getNumTags("A"), 4);
    // Out-of-range indices fail and leave the level at 0.
    EXPECT_FALSE(xml.pushTag("A", 4));
    EXPECT_FALSE(xml.pushTag("A", -1));
    EXPECT_EQ(xml.getPushLevel(), 0);
}

TEST_F(XmlSettings, LongListsAreBuiltAndEnteredInAnyOrder) {
    ofxXmlSettings xml;
    for (int round = 0; round < 2; ++round) { // the second round after a clear
        xml.clear();
        const int n = 500;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(xml.addTag("P"), i);
            // Q is added when i is a multiple of 7, so Q's values are 0, 7, 14, … and index 2
            // holds 14.
            if (i % 7 == 0) xml.addValue("Q", i); // other names between them
            ASSERT_TRUE(xml.pushTag("P", i));
            xml.setValue("V", i);
            xml.popTag();
        }
        // The P records are entered out of order and back to the start again, so each push must
        // find its index whatever the previous one was.
        for (int i : {0, 1, 2, 250, 251, 499, 3, 498, 0}) {
            ASSERT_TRUE(xml.pushTag("P", i)) << i;
            EXPECT_EQ(xml.getValue("V", -1), i);
            xml.popTag();
        }
        EXPECT_FALSE(xml.pushTag("P", n));
        EXPECT_EQ(xml.getValue("Q", -1, 2), 14);
    }
    // loadFromBuffer replaces the document, which then has two P, so the next addTag returns 2.
    ASSERT_TRUE(xml.loadFromBuffer("<P><V>7</V></P><P><V>8</V></P>"));
    ASSERT_TRUE(xml.pushTag("P", 1));
    EXPECT_EQ(xml.getValue("V", -1), 8);
    xml.popTag();
    EXPECT_EQ(xml.addTag("P"), 2);
}

TEST_F(XmlSettings, PopTagStaysAtDocumentLevelAndClearEmptiesOnlyTheCurrentLevel) {
    ofxXmlSettings xml;
    xml.setValue("TOP", 1);
    xml.addTag("HOMO");
    xml.pushTag("HOMO");
    xml.setValue("IN", 2);
    // Clearing inside HOMO empties only HOMO's children. The three pops that follow show popTag
    // stays at 0 once at document level.
    xml.clear();
    EXPECT_EQ(xml.getNumTags("IN"), 0);
    EXPECT_EQ(xml.popTag(), 0);
    EXPECT_EQ(xml.popTag(), 0);
    EXPECT_EQ(xml.popTag(), 0);
    EXPECT_EQ(xml.getValue("TOP", 0), 1);
    EXPECT_EQ(xml.getNumTags("HOMO"), 1);
    xml.clear();
    EXPECT_EQ(xml.getNumTags("TOP") + xml.getNumTags("HOMO"), 0);
}

TEST_F(XmlSettings, UnreadableFileLeavesDocumentAsItWasAndCursorAtDocumentLevel) {
    // Each file is malformed or missing; the unquoted attribute value makes the last one
    // malformed.
    const std::pair<const char*, const char*> files[] = {
        {"mismatched.xml", "<A><B>1</A></B>"},
        {"unclosed.xml", "<A>1</A><B>"},
        {"empty.xml", ""},
        {"bad_attribute.xml", "<A count=5>1</A>"},
    };
    for (const auto& [name, text] : files)
        writeFile(name, text);

    for (const char* name :
         {"mismatched.xml", "unclosed.xml", "empty.xml", "bad_attribute.xml", "missing.xml"}) {
        SCOPED_TRACE(name);
        ofxXmlSettings xml;
        writeMapping(xml);
        // The cursor is pushed two levels deep. After the failed load, expectMapping finds all
        // content and level 0, so the content is kept and the cursor is reset.
        xml.pushTag("HOMO", 1);
        xml.pushTag("COLOR_KEYS");
        EXPECT_FALSE(xml.loadFile(name));
        expectMapping(xml);
    }
}

// A chain of `depth` nested elements, each opened and closed around the next.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<E>";
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += "</E>";
    return text;
}

TEST_F(XmlSettings, OnlyRegularFilesOfBoundedSizeAndDepthAreRead) {
    // A file loads only if it is regular, or a link to a regular file, within MAX_FILE_BYTES and
    // MAX_DEPTH. deepest_kept sits one level under deep, and chain goes far past both.
    writeFile("regular.xml", "<V>1</V>");
    ASSERT_EQ(mkfifo((root / "fifo.xml").c_str(), 0600), 0);
    fs::create_directory(root / "folder.xml");
    fs::create_symlink("/dev/zero", root / "zero.xml");
    fs::create_symlink(root / "regular.xml", root / "link.xml");
    writeFile("huge.xml", "<V>1</V>"); // well-formed, then zeros past the limit (sparse)
    fs::resize_file(root / "huge.xml", ofxXmlSettings::MAX_FILE_BYTES + 1);
    writeFile("at_cap.xml", "<V>1</V>"); // the same, exactly at the limit
    fs::resize_file(root / "at_cap.xml", ofxXmlSettings::MAX_FILE_BYTES);
    writeFile("deep.xml", "<TOP>2</TOP>" + nested(ofxXmlSettings::MAX_DEPTH + 1));
    writeFile("chain.xml", nested(175000));
    writeFile("deepest_kept.xml", "<TOP>2</TOP>" + nested(ofxXmlSettings::MAX_DEPTH));

    const struct {
        const char* name;
        bool loads;
    } cases[] = {
        {"regular.xml", true}, {"link.xml", true},    {"deepest_kept.xml", true}, {"at_cap.xml", true},
        {"fifo.xml", false},   {"folder.xml", false}, {"zero.xml", false},        {"huge.xml", false},
        {"deep.xml", false},   {"chain.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reading in the background, so that a read that blocks fails the test instead of
        // stopping it: a writer then lets the blocked open go on.
        auto load = std::async(std::launch::async, [&] {
            // A successful load replaces the document and KEEP is gone, while a refusal leaves
            // KEEP at 7; hence kept must equal !loads.
            ofxXmlSettings xml;
            xml.setValue("KEEP", 7);
            const bool loaded = xml.loadFile(c.name);
            const bool kept = xml.getValue("KEEP", 0) == 7;
            xml.clear(); // a kept deep chain would overflow the stack here
            return std::make_pair(loaded, kept);
        });
        if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the load blocked";
            // Opening the FIFO for writing without blocking completes a reader's blocked open, so
            // the background load can finish.
            const int writer = open((root / c.name).c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        // get waits for the load either way.
        const auto [loaded, kept] = load.get();
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(kept, !c.loads);
    }

    // A FIFO with a whole document waiting in it is refused without taking a byte of it.
    qztest::FedFifo fed((root / "fed.xml").string(), "<V>1</V>");
    ofxXmlSettings xml;
    xml.setValue("KEEP", 7);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(xml.loadFile("fed.xml"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    EXPECT_EQ(xml.getValue("KEEP", 0), 7);
    EXPECT_EQ(fed.unread(), "<V>1</V>");
}

TEST_F(XmlSettings, NumbersComeFromTheLeadingNumberOfTheText) {
    struct Case {
        const char* text;
        int asInt;
        double asDouble;
    };
    // Numbers come from the leading number of the text, the rest ignored; no number, an
    // out-of-range one or a non-finite one gives the default. Worked: " -3.75xyz" gives -3 and
    // -3.75, "1e3" gives 1 and 1000, "0x1A" gives 0 both ways. "99999999999" overflows int, so -7,
    // and ".5" has no digit before the point for an int.
    const Case cases[] = {
        {"42", 42, 42},     {" -3.75xyz", -3, -3.75}, {"+5", 5, 5},
        {"1e3", 1, 1000},   {"0x1A", 0, 0},           {"99999999999", -7, 99999999999.0},
        {"1e999", 1, -7.5}, {"inf", -7, -7.5},        {"-nan", -7, -7.5},
        {"abc", -7, -7.5},  {"", -7, -7.5},           {"   ", -7, -7.5},
        {".5", -7, 0.5},    {"- 1", -7, -7.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        ofxXmlSettings xml;
        xml.setValue("V", std::string(c.text));
        // The attribute holds the same text and must parse by the same rule.
        xml.setAttribute("V", "count", std::string(c.text));
        EXPECT_EQ(xml.getValue("V", -7), c.asInt);
        EXPECT_EQ(xml.getValue("V", -7.5), c.asDouble);
        EXPECT_EQ(xml.getAttribute("V", "count", -7), c.asInt);
        EXPECT_EQ(xml.getAttribute("V", "count", -7.5), c.asDouble);
    }
    ofxXmlSettings xml;
    xml.setValue("E", 1);
    // A missing attribute on an existing element, or a missing element, gives the default.
    EXPECT_EQ(xml.getAttribute("E", "count", 3), 3);
    EXPECT_EQ(xml.getAttribute("MISSING", "count", std::string("2")), "2");
    EXPECT_EQ(xml.getValue("MISSING", std::string("d")), "d");
}

TEST_F(XmlSettings, WrittenNumbersReadBackExactly) {
    // Widened floats come back as the same float after narrowing, in their short form.
    const std::pair<float, const char*> shortForms[] = {
        {0.15f, "0.15"}, {0.3f, "0.3"}, {1.0f, "1"}, {-2.5f, "-2.5"}, {1280.0f, "1280"}};
    for (const auto& [value, text] : shortForms) {
        ofxXmlSettings xml;
        xml.setValue("F", static_cast<double>(value));
        EXPECT_EQ(xml.getValue("F", std::string()), text);
    }
    ofxXmlSettings xml;
    unsigned state = 12345;
    for (int i = 0; i < 2000; ++i) {
        // A linear congruential sequence gives 2000 arbitrary 32-bit patterns. Each is taken as a
        // float, non-finite ones are skipped, and each must come back exactly after narrowing; the
        // stored text is printed on failure.
        state = state * 1664525u + 1013904223u;
        float f;
        static_assert(sizeof f == sizeof state);
        std::memcpy(&f, &state, sizeof f);
        if (!std::isfinite(f)) continue;
        xml.setValue("F", static_cast<double>(f));
        ASSERT_EQ(static_cast<float>(xml.getValue("F", 0.0)), f) << xml.getValue("F", std::string());
    }
    // Doubles must come back unchanged, including a subnormal-range one.
    for (double d : {0.1, 1.0 / 3.0, 1e-300, -123456789.123456789}) {
        xml.setValue("D", d);
        EXPECT_EQ(xml.getValue("D", 0.0), d);
    }
    // The int extremes must survive both as element text and as an attribute.
    for (int i : {INT_MIN, -1, 0, INT_MAX}) {
        xml.setValue("I", i);
        xml.setAttribute("I", "a", i);
        EXPECT_EQ(xml.getValue("I", 3), i);
        EXPECT_EQ(xml.getAttribute("I", "a", 3), i);
    }
}

TEST_F(XmlSettings, TextSurvivesTheFileAndInvalidNamesWriteNothing) {
    ofxXmlSettings xml;
    // Markup characters, quotes, a newline and non-ASCII text must survive a save and a load.
    const std::string texts[] = {" ", "a <b> & \"c\" 'd'", "line\nbreak", "ünïcødé"};
    for (const std::string& text : texts)
        xml.addValue("S", text);
    // Invalid names return -1 and add nothing: a space, an empty path segment, an empty name, a
    // leading digit. The loaded count of 4 S confirms it.
    EXPECT_EQ(xml.setValue("bad name", 1), -1);
    EXPECT_EQ(xml.setValue("A::B", 1), -1);
    EXPECT_EQ(xml.addTag(""), -1);
    EXPECT_EQ(xml.addTag("1st"), -1);
    EXPECT_EQ(xml.setAttribute("S", "bad attr", 1), -1);
    ASSERT_TRUE(xml.saveFile("text.xml"));

    ofxXmlSettings loaded;
    ASSERT_TRUE(loaded.loadFile("text.xml"));
    ASSERT_EQ(loaded.getNumTags("S"), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.getValue("S", std::string("?"), i), texts[i]);
    // The rejected attribute never reached the file, so the default 0 comes back.
    EXPECT_EQ(loaded.getAttribute("S", "bad attr", 0), 0);
}

TEST_F(XmlSettings, SaveReplacesTheOldFileOnlyWithACompleteNewOne) {
    ofxXmlSettings old;
    old.setValue("V", 1);
    ASSERT_TRUE(old.saveFile("s.xml"));
    // Mode 0640 is set so the last check can see it carried over.
    ASSERT_EQ(chmod((root / "s.xml").c_str(), 0640), 0);
    const std::string oldText = readFile("s.xml");

    // A write cut short (the file-size limit stops it) leaves the old file whole.
    ofxXmlSettings big;
    // A 64 KiB value cannot fit under a 4096-byte file-size limit, so that save fails partway
    // through.
    big.setValue("V", std::string(1 << 16, 'x'));
    bool cutShort = true;
    ASSERT_NO_FATAL_FAILURE(qztest::underFileSizeLimit(4096, [&] { cutShort = big.saveFile("s.xml"); }));
    EXPECT_FALSE(cutShort);
    EXPECT_EQ(readFile("s.xml"), oldText);
    // Only s.xml remains: the cut-short temporary file was removed.
    EXPECT_EQ(filesInRoot(), 1); // no temporary file left

    // A missing folder or a folder in the way: false, nothing written, nothing left.
    EXPECT_FALSE(big.saveFile("no_such_folder/s.xml"));
    fs::create_directory(root / "folder.xml");
    EXPECT_FALSE(big.saveFile("folder.xml"));
    // The two entries are s.xml and the folder in the way.
    EXPECT_EQ(filesInRoot(), 2);

    // A good save replaces the file and keeps its mode.
    ASSERT_TRUE(big.saveFile("s.xml"));
    ofxXmlSettings loaded;
    ASSERT_TRUE(loaded.loadFile("s.xml"));
    EXPECT_EQ(loaded.getValue("V", std::string()).size(), 1u << 16);
    struct stat st;
    ASSERT_EQ(stat((root / "s.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(filesInRoot(), 2);
}

mode_t modeOf(const fs::path& path) {
    struct stat st;
    // lstat reports a link itself rather than its target; 0 for a missing path fails S_ISREG.
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The umask for the test's duration.
struct UmaskScope {
    // umask returns the previous mask, which the destructor puts back so later tests see the
    // original.
    explicit UmaskScope(mode_t mask) : previous(umask(mask)) {}
    ~UmaskScope() { umask(previous); }
    mode_t previous;
};

TEST_F(XmlSettings, SavedModeComesFromTheOldRegularFileOnlyNeverFromALinkTarget) {
    // Under umask 022 a new file gets 0644. Each link, whether to a setuid file, /dev/zero or
    // nowhere, is replaced by a regular 0644 file, and no target's mode is copied.
    UmaskScope mask(022);
    const fs::path setuidTarget = root / "tool";
    writeFile("tool", "#!/bin/sh\n");
    ASSERT_EQ(chmod(setuidTarget.c_str(), 04755), 0);
    fs::create_symlink(setuidTarget, root / "to_setuid.xml");
    fs::create_symlink("/dev/zero", root / "to_zero.xml");
    fs::create_symlink(root / "nowhere", root / "dangling.xml");
    writeFile("sticky.xml", "<V>0</V>");
    // 07640 must come back as 0640: the setuid, setgid and sticky bits are dropped.
    ASSERT_EQ(chmod((root / "sticky.xml").c_str(), 07640), 0);

    const struct {
        const char* name;
        mode_t mode;
    } cases[] = {
        {"new.xml", 0644},      {"to_setuid.xml", 0644}, {"to_zero.xml", 0644},
        {"dangling.xml", 0644}, {"sticky.xml", 0640},
    };
    ofxXmlSettings xml;
    xml.setValue("V", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(xml.saveFile(c.name));
        const mode_t mode = modeOf(root / c.name);
        EXPECT_TRUE(S_ISREG(mode));
        EXPECT_EQ(mode & 07777, c.mode);
    }
    // The setuid target keeps its mode and its text.
    EXPECT_EQ(modeOf(setuidTarget) & 07777, 04755u); // the link targets are untouched
    EXPECT_EQ(readFile("tool"), "#!/bin/sh\n");
}

TEST_F(XmlSettings, ReadOnlyFileIsNotReplaced) {
    writeFile("locked.xml", "<V>0</V>");
    ASSERT_EQ(chmod((root / "locked.xml").c_str(), 0444), 0);
    ofxXmlSettings xml;
    xml.setValue("V", 1);
    // Although the folder is writable, a read-only file is not replaced: save returns false, the
    // text and mode 0444 stay, and no temporary remains.
    EXPECT_FALSE(xml.saveFile("locked.xml"));
    EXPECT_EQ(readFile("locked.xml"), "<V>0</V>");
    EXPECT_EQ(modeOf(root / "locked.xml") & 07777, 0444u);
    EXPECT_EQ(filesInRoot(), 1);
}

TEST_F(XmlSettings, TemporariesOfKilledSavesGoAtTheNextSave) {
    ofxXmlSettings old;
    old.setValue("V", 1);
    ASSERT_TRUE(old.saveFile("s.xml"));
    // A process that has ended, as a save killed midway has.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(gone, &status, 0), gone);
    const std::string dead = std::to_string(gone), live = std::to_string(getppid());

    // What such a save leaves beside the file, and names that only look alike.
    const std::string leftover = "s.xml.saving-" + dead + "-a1B2c3";
    writeFile(leftover, "partial");
    // These look-alikes have another target, a live pid, an extra extension or a shorter suffix,
    // and each must survive the save.
    const char* const kept[] = {"s.xml.backup", "t.xml.saving-DEAD-a1B2c3", "s.xml.saving-LIVE-a1B2c3",
                                "s.xml.saving-DEAD-a1B2c3.txt", "s.xml.saving-DEAD-a1B2"};
    std::vector<std::string> keptNames;
    for (std::string name : kept) {
        // DEAD and LIVE in each name are replaced by the real pids.
        for (const auto& [mark, pid] : {std::pair<std::string, std::string>{"DEAD", dead}, {"LIVE", live}}) {
            const auto at = name.find(mark);
            if (at != std::string::npos) name.replace(at, mark.size(), pid);
        }
        writeFile(name, "not ours to remove");
        keptNames.push_back(name);
    }

    ofxXmlSettings xml;
    xml.setValue("V", 2);
    ASSERT_TRUE(xml.saveFile("s.xml"));
    EXPECT_FALSE(fs::exists(root / leftover));
    for (const std::string& name : keptNames)
        EXPECT_TRUE(fs::exists(root / name)) << name;
    // s.xml and the five look-alikes remain, so only the dead process's leftover was removed.
    EXPECT_EQ(filesInRoot(), 1 + static_cast<int>(keptNames.size()));
}

} // namespace
