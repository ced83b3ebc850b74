// The sender-name file "settings/spout_settings.xml" (SPOUT / NAME) through the application's
// own read and write (testApp::loadSpoutSettings, testApp::saveSpoutSettings), and the
// receiver built from the name read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SpoutLib_Receiver.h"
#include "ofFileUtils.h"
#include "qzTempDataRoot.h"
#include "testApp.h"

namespace fs = std::filesystem;

namespace {

// The path is relative and resolves inside the temporary data root set up by the fixture.
const char* const kFile = testApp::SPOUT_SETTINGS_PATH;

// The application writes the name its receiver holds.
void saveName(const std::string& name) {
    testApp app;
    app.receiver = std::make_shared<SpoutLib::Receiver>(name, 0x8058);
    app.saveSpoutSettings();
}

// The application reads the file into a new receiver; the name it was made with.
std::string loadName() {
    testApp app;
    app.loadSpoutSettings();
    // The fallback text tells a missing receiver apart from a receiver with an empty name.
    return app.receiver ? app.receiver->getName() : "(no receiver)";
}

} // namespace

class SpoutSettingsFile : public ::testing::Test {
protected:
    void writeRaw(const std::string& text) {
        // The settings folder is created first, since the file cannot be written without it.
        fs::create_directories(root / "settings");
        std::ofstream(root / kFile) << text;
    }

    qztest::TempDataRoot data;
    // The root is read from data, which is declared just above, so data is built before root.
    const fs::path& root = data.dir();
};

TEST_F(SpoutSettingsFile, NamesReadBackUnchanged) {
    // The folder must exist for the save to write anything (see the last test).
    fs::create_directories(root / "settings");
    // The names cover XML special characters, an empty name, UTF-8 and exactly 255 bytes, each of
    // which must round-trip byte for byte.
    for (const std::string& name :
         std::vector<std::string>{"Composition", "with space & <markup> \"quoted\" 'single'", "",
                                  "\xc3\xa9t\xc3\xa9", std::string(255, 'n')}) {
        SCOPED_TRACE(name);
        saveName(name);
        EXPECT_EQ(loadName(), name);
    }
    std::ifstream in(root / kFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The saved file uses the element names that the read expects.
    EXPECT_NE(text.find("<SPOUT>"), std::string::npos);
    EXPECT_NE(text.find("<NAME>"), std::string::npos);
}

TEST_F(SpoutSettingsFile, OddFilesGiveTheNameTheyCan) {
    struct Case {
        const char* what;
        const char* text; // nullptr: no file at all
        std::string expected;
    };
    // When no usable NAME is found, an empty name results; a NAME at the top level is still read,
    // and only the first SPOUT counts.
    const Case cases[] = {
        {"no file", nullptr, ""},
        {"not XML", "<SPOUT><NAME>broken", ""},
        {"SPOUT without NAME", "<SPOUT></SPOUT>", ""},
        {"NAME without SPOUT is read from the top level", "<NAME>top</NAME>", "top"},
        {"NAME beside another element, no SPOUT", "<OTHER/><NAME>beside</NAME>", "beside"},
        {"the first SPOUT counts", "<SPOUT><NAME>one</NAME></SPOUT><SPOUT><NAME>two</NAME></SPOUT>", "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is cleared before each case, so a file left by an earlier case is never read.
        fs::remove_all(root / "settings");
        if (c.text) writeRaw(c.text);
        EXPECT_EQ(loadName(), c.expected);
    }
}

TEST_F(SpoutSettingsFile, HandEditedLongNameIsCutTo255Bytes) {
    const std::string longName = std::string(255, 'a') + "bcdef";
    writeRaw("<SPOUT><NAME>" + longName + "</NAME></SPOUT>");
    testApp app;
    app.loadSpoutSettings();
    ASSERT_TRUE(app.receiver);
    EXPECT_EQ(app.receiver->getName(), std::string(255, 'a'));
    // Loading only builds the receiver; it does not connect.
    EXPECT_FALSE(app.receiver->connected);
}

TEST_F(SpoutSettingsFile, EveryReadMakesANewReceiver) {
    writeRaw("<SPOUT><NAME>same</NAME></SPOUT>");
    testApp app;
    app.loadSpoutSettings();
    const auto first = app.receiver;
    app.loadSpoutSettings();
    ASSERT_TRUE(first && app.receiver);
    // A second read replaces the pointer, even when the name read is the same.
    EXPECT_NE(app.receiver, first);
    EXPECT_EQ(app.receiver->getName(), "same");
}

TEST_F(SpoutSettingsFile, WriteWithoutSettingsFolderChangesNothing) {
    saveName("lost");
    // Without the settings folder, saving creates neither the folder nor the file, so a later read
    // finds no name.
    EXPECT_FALSE(fs::exists(root / "settings"));
    EXPECT_EQ(loadName(), "");
}
