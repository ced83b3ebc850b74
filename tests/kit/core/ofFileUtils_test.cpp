// The data folder root and folder creation, in a temporary root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ofFileUtils.h"
#include "qzFedFifo.h"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test its own empty data root under the temporary directory, keyed by
// process id and test name, and restores the earlier root in TearDown.
class ofFileUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        previousRoot = ofGetDataPathRoot();
        // Clearing before creating removes leftovers from an earlier run with the same process id
        // and test name.
        root = fs::temp_directory_path() / ("qz_kit_core_data_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        ofSetDataPathRoot(root.string());
    }
    void TearDown() override {
        // Restoring first means tests outside the fixture see the root they would have seen
        // without it.
        ofSetDataPathRoot(previousRoot);
        fs::remove_all(root);
    }
    std::string previousRoot;
    fs::path root;
};

TEST_F(ofFileUtilsTest, DataPathsAreJoinedToTheRoot) {
    // The stored root carries exactly one trailing separator, and an empty name maps to the root
    // itself.
    const std::string r = root.string() + "/";
    EXPECT_EQ(ofGetDataPathRoot(), r);
    EXPECT_EQ(ofToDataPath("settings/homo_setting.xml"), r + "settings/homo_setting.xml");
    EXPECT_EQ(ofToDataPath(""), r);
    EXPECT_EQ(ofToDataPath("/etc/hosts"), "/etc/hosts"); // absolute paths stay
    ofSetDataPathRoot(root.string() + "/");              // one separator either way
    EXPECT_EQ(ofToDataPath("a.png"), r + "a.png");

    // Relative roots are joined as text; passing true resolves the result against the current
    // directory.
    ofSetDataPathRoot("relative/data");
    EXPECT_EQ(ofToDataPath("a.png"), "relative/data/a.png");
    EXPECT_EQ(ofToDataPath("a.png", true), (fs::current_path() / "relative/data/a.png").string());
}

// The default root ends in a separator, so parent_path() yields the root folder itself, whose name
// must be data.
TEST(ofFileUtils, DefaultRootIsTheBuildsDataFolder) {
    EXPECT_EQ(fs::path(ofGetDataPathRoot()).parent_path().filename(), "data");
}

TEST_F(ofFileUtilsTest, CreatesFoldersRecursivelyOnlyWhenAsked) {
    testing::internal::CaptureStderr();
    // Without the recursive flag a missing parent makes the call fail and log an "[error]
    // ofDirectory: " line.
    EXPECT_FALSE(ofDirectory::createDirectory("a/b/c", true, false)); // parents missing
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[error] ofDirectory: "), std::string::npos) << err;
    EXPECT_FALSE(ofDirectory::doesDirectoryExist("a"));

    EXPECT_TRUE(ofDirectory::createDirectory("a/b/c", true, true));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_TRUE(ofDirectory::createDirectory("a/b/c", true, true)); // already there: fine
    // With the defaults this works because the parent "a" already exists.
    EXPECT_TRUE(ofDirectory::createDirectory("a/d"));               // parent exists
    EXPECT_TRUE(ofDirectory::doesDirectoryExist((root / "a/d").string(), false));

    const fs::path outside = root / "outside";
    // A false second argument takes the path as absolute instead of relative to the data root.
    EXPECT_TRUE(ofDirectory::createDirectory(outside.string(), false, false));
    EXPECT_TRUE(fs::is_directory(outside));
}

// A regular file at the target path makes folder creation fail. The file and folder checks tell
// the two kinds apart.
TEST_F(ofFileUtilsTest, FilesAreNotFolders) {
    std::ofstream(root / "file.xml") << "<a/>";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ofDirectory::createDirectory("file.xml")); // a file is in the way
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ofDirectory::doesDirectoryExist("file.xml"));
    EXPECT_TRUE(ofFile::doesFileExist("file.xml"));
    EXPECT_FALSE(ofFile::doesFileExist("missing.xml"));
    // "" names the root, which is a folder, so it is not a file.
    EXPECT_FALSE(ofFile::doesFileExist("")); // the root itself is a folder
    EXPECT_TRUE(ofFile::removeFile("file.xml"));
    EXPECT_FALSE(ofFile::removeFile("file.xml"));
    EXPECT_FALSE(ofFile::doesFileExist("file.xml"));
}

// Every case reads with an 8-byte cap under the logger name "reader". Success copies the file and
// logs nothing. Failure empties the output and logs exactly one warning naming the full path and
// the reason.
TEST_F(ofFileUtilsTest, ReadTakesOnlyARegularFileUpToItsCapAndRefusesTheRestInOneLine) {
    // "at_cap" holds exactly the cap of 8 bytes, and "past_cap" holds 9, one byte too many.
    const std::string full(8, 'x');
    std::ofstream(root / "at_cap") << full;
    std::ofstream(root / "past_cap") << full << 'x';
    fs::create_directory(root / "folder");
    // "device" leads to a character device and "link" to the 8-byte regular file, so the type
    // check has to look through the symlink.
    fs::create_symlink("/dev/zero", root / "device");
    fs::create_symlink(root / "at_cap", root / "link");
    // The FIFO is fed the same 8 bytes, so only its type, not its size, can make the read refuse
    // it.
    qztest::FedFifo fifo((root / "fifo").string(), full);

    const struct {
        const char* name;
        bool reads;
        const char* reason;
    } cases[] = {
        {"at_cap", true, ""},
        {"link", true, ""},
        {"past_cap", false, "larger than 8 bytes"},
        {"fifo", false, "not a regular file"},
        {"device", false, "not a regular file"},
        {"folder", false, "not a regular file"},
        {"missing", false, "No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "stale" shows that a refusal clears the output rather than leaving the old
        // text in place.
        std::string contents = "stale";
        testing::internal::CaptureStderr();
        EXPECT_EQ(ofFile::read(c.name, contents, 8, "reader"), c.reads);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(contents, c.reads ? full : "");
        if (c.reads) {
            EXPECT_EQ(logged, "");
        } else {
            // A single newline means a refusal produces exactly one log line.
            EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
            EXPECT_NE(logged.find("[warning] reader: couldn't load \"" + (root / c.name).string() +
                                  "\": " + c.reason),
                      std::string::npos)
                << logged;
        }
    }
    // The refusal must come from the file type alone, without opening the FIFO and draining it.
    EXPECT_EQ(fifo.unread(), full) << "the FIFO's contents are left in it";
}

} // namespace
