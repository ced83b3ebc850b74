// Finding the data folder: the order of the places looked at, relative names, and the operator's
// folder made and seeded from the shipped defaults without losing the operator's own files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ofDataFolder.h"
#include "qzFileListing.h"

namespace fs = std::filesystem;

namespace {

using qztest::listing;
using qztest::slurp;

// Makes the parent folders first so a file can be written at any depth. The unnamed ofstream is
// closed at the end of the statement, so the file is complete before the next line reads it.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A machine in a temporary folder: a working folder, a build tree, an installed prefix and a home.
class ofDataFolderTest : public testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new folder's name.
    // work/a-file exists only for the "not a folder" case. tree/bin/data is a build tree whose
    // data sits beside its program. prefix holds one shipped default, image/card.png, which
    // seeding copies. home starts empty so the operator's folder is made by the search.
    void SetUp() override {
        char pattern[] = "/tmp/qz_data_folder_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "work/named");
        fs::create_directories(root / "work/other");
        put(root / "work/a-file", "x");
        fs::create_directories(root / "tree/bin/data");
        put(root / "prefix/share/qzmapper/data/image/card.png", "card");
        fs::create_directories(root / "prefix/bin");
        fs::create_directories(root / "home");
    }
    // The error_code form of remove_all is used so a failed removal cannot throw out of teardown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // An installed program's search, started in the working folder.
    ofDataFolderSearch installed() const {
        ofDataFolderSearch search;
        search.executable = (root / "prefix/bin/qzmapper").string();
        search.workingFolder = (root / "work").string();
        search.home = (root / "home").string();
        search.program = "qzmapper";
        return search;
    }
    // Builds an expected absolute path under the temporary root, for comparison with what the
    // search returns.
    std::string at(const std::string& relative) const { return (root / relative).string(); }
    fs::path root;
};

// Each row overrides five fields of the installed search, and the earlier of two competing sources
// must win. Row one sets both --data "named" and QZ_DATA_DIR "other" and gets work/named. Row two
// is normalised lexically: ./other/../named/ becomes work/named, with no trailing slash. In the
// lone-program row the program is work/qzmapper, so the defaults are looked for at the parent of
// work plus share/qzmapper/data, which is root/share/qzmapper/data.
TEST_F(ofDataFolderTest, TakesTheFirstPlaceThatApplies) {
    const ofDataFolderSearch base = installed();
    const struct {
        const char* name;
        std::string given, environment, executable, dataHome, home;
        std::string root, origin;
    } cases[] = {
        {"--data, relative to the working folder", "named", "other", at("tree/bin/qzmapper"), "", base.home,
         at("work/named"), "--data"},
        {"--data, with steps and a trailing slash", "./other/../named/", "", base.executable, "", base.home,
         at("work/named"), "--data"},
        {"--data, absolute", at("work/other"), "", base.executable, "", base.home, at("work/other"),
         "--data"},
        {"QZ_DATA_DIR when no --data", "", "other", at("tree/bin/qzmapper"), "", base.home, at("work/other"),
         "QZ_DATA_DIR"},
        {"data beside the program", "", "", at("tree/bin/qzmapper"), at("xdg"), base.home,
         at("tree/bin/data"), "beside the program"},
        {"installed: XDG_DATA_HOME", "", "", base.executable, at("xdg"), base.home, at("xdg/qzmapper"),
         "the operator's folder, defaults from " + at("prefix/share/qzmapper/data")},
        {"installed: a relative XDG_DATA_HOME is ignored", "", "", base.executable, "xdg", base.home,
         at("home/.local/share/qzmapper"), "defaults from"},
        {"installed: no XDG_DATA_HOME", "", "", base.executable, "", base.home,
         at("home/.local/share/qzmapper"), "defaults from"},
        {"a lone program: the operator's folder, nothing to seed it", "", "", at("work/qzmapper"), "",
         base.home, at("home/.local/share/qzmapper"), "no shipped defaults at " + at("share/qzmapper/data")},
        {"an unknown program file", "", "", "", "", base.home, at("home/.local/share/qzmapper"),
         "no shipped defaults"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ofDataFolderSearch search = base;
        search.given = c.given;
        search.environment = c.environment;
        search.executable = c.executable;
        search.dataHome = c.dataHome;
        search.home = c.home;
        const ofDataFolder found = ofFindDataFolder(search);
        EXPECT_EQ(found.root, c.root);
        // The origin is matched as a substring, so each row pins only the words that identify its
        // branch.
        EXPECT_NE(found.origin.find(c.origin), std::string::npos) << found.origin;
        EXPECT_EQ(found.error, "");
        // Whatever folder is chosen must exist afterwards, so an operator's folder is created when
        // it is picked.
        EXPECT_TRUE(fs::is_directory(found.root));
    }
}

// A folder named by --data or QZ_DATA_DIR is checked as given. In the first row, QZ_DATA_DIR
// "other" would be valid, yet the bad --data still decides the result.
TEST_F(ofDataFolderTest, ANamedFolderMustExistAndNothingIsMadeForIt) {
    const struct {
        const char* name;
        std::string given, environment, error;
    } cases[] = {
        {"--data missing", "missing", "other",
         "--data names \"" + at("work/missing") + "\", which is not a folder"},
        {"--data a file", "a-file", "", "which is not a folder"},
        {"QZ_DATA_DIR missing", "", at("gone/data"), "QZ_DATA_DIR names \"" + at("gone/data") + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ofDataFolderSearch search = installed();
        search.given = c.given;
        search.environment = c.environment;
        const ofDataFolder found = ofFindDataFolder(search);
        EXPECT_EQ(found.root, "");
        EXPECT_NE(found.error.find(c.error), std::string::npos) << found.error;
    }
    // None of the three failures may create the missing folder.
    EXPECT_FALSE(fs::exists(root / "work/missing"));
    EXPECT_FALSE(fs::exists(root / "gone"));
    EXPECT_FALSE(fs::exists(root / "home/.local")) << "no fallback to the operator's folder";
}

TEST_F(ofDataFolderTest, WithoutAHomeOrAFolderForItThereIsNoDataFolder) {
    ofDataFolderSearch search = installed();
    // With no home there is nowhere to put the operator's folder, so the search fails with an
    // empty root.
    search.home = "";
    ofDataFolder found = ofFindDataFolder(search);
    EXPECT_EQ(found.root, "");
    EXPECT_NE(found.error.find("no home folder"), std::string::npos) << found.error;

    // A relative home is rejected the same way as an empty one.
    search.home = "relative/home";
    EXPECT_EQ(ofFindDataFolder(search).root, "");

    search = installed();
    // A plain file at the operator's folder path blocks its creation. The error quotes that path.
    put(root / "home/.local/share/qzmapper", "a file in the way");
    found = ofFindDataFolder(search);
    EXPECT_EQ(found.root, "");
    EXPECT_NE(
        found.error.find("couldn't make the operator's data folder \"" + at("home/.local/share/qzmapper")),
        std::string::npos)
        << found.error;
}

TEST_F(ofDataFolderTest, SeedingFillsInWhatIsMissingAndKeepsTheOperatorsFiles) {
    const fs::path shipped = root / "prefix/share/qzmapper/data";
    put(shipped / "settings/defaults.xml", "<shipped/>");
    // The link points outside the shipped tree, so copying it would pull in a file from elsewhere
    // on the machine.
    fs::create_symlink("/etc/hostname", shipped / "image/link.png");
    // Snapshot taken so the end of the test can prove seeding only reads the shipped tree.
    const auto shippedBefore = listing(shipped);
    const fs::path own = root / "home/.local/share/qzmapper";

    // First start: made and seeded; links in the defaults are not followed out of them.
    ofDataFolder found = ofFindDataFolder(installed());
    ASSERT_EQ(found.root, own.string());
    // Two files are copied, card.png and settings/defaults.xml. The link is neither copied nor
    // counted.
    EXPECT_EQ(found.seeded, 2);
    EXPECT_EQ(slurp(own / "image/card.png"), "card");
    EXPECT_EQ(slurp(own / "settings/defaults.xml"), "<shipped/>");
    EXPECT_FALSE(fs::exists(fs::symlink_status(own / "image/link.png")));

    // The operator changes one default, saves a file of their own and deletes the card.
    put(own / "settings/defaults.xml", "<mine/>");
    put(own / "settings/homo_setting.xml", "<mapping/>");
    fs::remove(own / "image/card.png");
    // Only files absent from the operator's folder are copied. The changed defaults.xml and the
    // operator's own file stay as they are, so seeded is 1.
    found = ofFindDataFolder(installed());
    EXPECT_EQ(found.seeded, 1) << "only the card comes back";
    EXPECT_EQ(slurp(own / "image/card.png"), "card");
    EXPECT_EQ(slurp(own / "settings/defaults.xml"), "<mine/>");
    EXPECT_EQ(slurp(own / "settings/homo_setting.xml"), "<mapping/>");

    // A file where a shipped folder goes, or a link where a shipped file goes, is left alone.
    fs::remove_all(own / "image");
    put(own / "image", "in the way");
    fs::remove(own / "settings/defaults.xml");
    fs::create_symlink(root / "work/elsewhere.xml", own / "settings/defaults.xml");
    // Stderr is captured because the blocked copy is reported only as a logged warning, not as an
    // error in the result.
    testing::internal::CaptureStderr();
    found = ofFindDataFolder(installed());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found.root, own.string()) << "the search goes on";
    // card.png cannot go under a file named image. defaults.xml exists as a link whose target is
    // missing, and it still counts as present, so nothing is copied.
    EXPECT_EQ(found.seeded, 0);
    EXPECT_NE(logged.find("[warning] ofDataFolder: couldn't make \"" + (own / "image").string()),
              std::string::npos)
        << logged;
    EXPECT_EQ(slurp(own / "image"), "in the way");
    EXPECT_FALSE(fs::exists(root / "work/elsewhere.xml")) << "nothing written through the operator's link";

    EXPECT_EQ(listing(shipped), shippedBefore) << "the defaults are only read";
}

TEST_F(ofDataFolderTest, UnreadableDefaultsLeaveTheOperatorsFolderInUse) {
    // Root ignores permission bits, so the unreadable folder could not be simulated.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const fs::path shipped = root / "prefix/share/qzmapper/data";
    fs::permissions(shipped, fs::perms::none);
    testing::internal::CaptureStderr();
    const ofDataFolder found = ofFindDataFolder(installed());
    const std::string logged = testing::internal::GetCapturedStderr();
    // Permissions are restored before the expectations so TearDown can still remove the tree if
    // one of them fails.
    fs::permissions(shipped, fs::perms::owner_all);
    EXPECT_EQ(found.root, at("home/.local/share/qzmapper"));
    EXPECT_EQ(found.seeded, 0);
    EXPECT_NE(logged.find("couldn't read the shipped defaults"), std::string::npos) << logged;
}

TEST(ofDataFolderSearch, FromProcessReadsTheEnvironmentAndTheProgramFile) {
    // The executable is compared with the canonical /proc/self/exe, which makes this check
    // Linux-only. The environment field must mirror QZ_DATA_DIR, or be empty when it is unset.
    const ofDataFolderSearch search = ofDataFolderSearch::fromProcess("qzmapper", "given");
    EXPECT_EQ(search.given, "given");
    EXPECT_EQ(search.program, "qzmapper");
    EXPECT_EQ(fs::path(search.executable), fs::canonical("/proc/self/exe"));
    EXPECT_EQ(fs::path(search.workingFolder), fs::current_path());
    EXPECT_TRUE(fs::path(search.home).is_absolute()) << "HOME, or the account's home";
    const char* environment = std::getenv("QZ_DATA_DIR");
    EXPECT_EQ(search.environment, environment != nullptr ? environment : "");
}

} // namespace
