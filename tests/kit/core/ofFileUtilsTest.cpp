// The data folder root and folder creation, in a temporary root.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ofFileUtils.h"

namespace fs = std::filesystem;

namespace {

// Fixture that points the data root at a fresh temporary folder for each test and puts the earlier
// root back afterwards, so no test reads or writes the build's own data folder.
class ofFileUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        previousRoot = ofGetDataPathRoot();
        // The folder name joins the process id and the test name, so two processes or two tests
        // never share a root.
        root = fs::temp_directory_path() /
               ("qz_kit_core_data_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // remove_all first clears anything left behind by an earlier run that got the same process
        // id.
        fs::remove_all(root);
        fs::create_directories(root);
        ofSetDataPathRoot(root.string());
    }
    void TearDown() override {
        // The root is restored before the folder goes, so later tests, including plain TEST cases
        // without this fixture, see the root that was in place before SetUp.
        ofSetDataPathRoot(previousRoot);
        fs::remove_all(root);
    }
    std::string previousRoot;
    fs::path root;
};

TEST_F(ofFileUtilsTest, DataPathsAreJoinedToTheRoot) {
    // The root is expected back with exactly one trailing separator, whether it was set with one
    // or not.
    const std::string r = root.string() + "/";
    EXPECT_EQ(ofGetDataPathRoot(), r);
    EXPECT_EQ(ofToDataPath("settings/homo_setting.xml"), r + "settings/homo_setting.xml");
    EXPECT_EQ(ofToDataPath(""), r);
    EXPECT_EQ(ofToDataPath("/etc/hosts"), "/etc/hosts");  // absolute paths stay
    ofSetDataPathRoot(root.string() + "/");                 // one separator either way
    EXPECT_EQ(ofToDataPath("a.png"), r + "a.png");

    // A relative root is joined as text: "relative/data" and "a.png" give "relative/data/a.png",
    // and only a true second argument makes it absolute against the current directory.
    ofSetDataPathRoot("relative/data");
    EXPECT_EQ(ofToDataPath("a.png"), "relative/data/a.png");
    EXPECT_EQ(ofToDataPath("a.png", true), (fs::current_path() / "relative/data/a.png").string());
}

// Without the fixture this sees the default root; its trailing separator leaves an empty filename,
// so parent_path() is the root folder itself, which must be named data.
TEST(ofFileUtils, DefaultRootIsTheBuildsDataFolder) {
    EXPECT_EQ(fs::path(ofGetDataPathRoot()).parent_path().filename(), "data");
}

TEST_F(ofFileUtilsTest, CreatesFoldersRecursivelyOnlyWhenAsked) {
    // Standard error is captured so the expected error line can be checked instead of printed.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ofDirectory::createDirectory("a/b/c", true, false));  // parents missing
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[error] ofDirectory: "), std::string::npos) << err;
    // A refused call must leave nothing behind, not even the first missing level.
    EXPECT_FALSE(ofDirectory::doesDirectoryExist("a"));

    EXPECT_TRUE(ofDirectory::createDirectory("a/b/c", true, true));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_TRUE(ofDirectory::createDirectory("a/b/c", true, true));  // already there: fine
    EXPECT_TRUE(ofDirectory::createDirectory("a/d"));                 // parent exists
    EXPECT_TRUE(ofDirectory::doesDirectoryExist((root / "a/d").string(), false));

    const fs::path outside = root / "outside";
    // With false as the second argument, an absolute path is used as it is rather than joined to
    // the root.
    EXPECT_TRUE(ofDirectory::createDirectory(outside.string(), false, false));
    EXPECT_TRUE(fs::is_directory(outside));
}

TEST_F(ofFileUtilsTest, FilesAreNotFolders) {
    std::ofstream(root / "file.xml") << "<a/>";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ofDirectory::createDirectory("file.xml"));  // a file is in the way
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ofDirectory::doesDirectoryExist("file.xml"));
    EXPECT_TRUE(ofFile::doesFileExist("file.xml"));
    EXPECT_FALSE(ofFile::doesFileExist("missing.xml"));
    // An empty name resolves to the root, which is a folder, so it does not count as a file.
    EXPECT_FALSE(ofFile::doesFileExist(""));  // the root itself is a folder
    EXPECT_TRUE(ofFile::removeFile("file.xml"));
    // With the file already gone, a second removal reports failure.
    EXPECT_FALSE(ofFile::removeFile("file.xml"));
    EXPECT_FALSE(ofFile::doesFileExist("file.xml"));
}

}  // namespace
