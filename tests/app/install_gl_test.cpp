// The program away from its build: installed into a prefix, and the build's program folder
// copied elsewhere. Each is started from an unrelated working folder with a home of its own, on
// a display of its own (so no other test's window covers the one read back): it shows the test
// card, S saves into its data folder, and nothing is written anywhere else.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "qzFileListing.h"
#include "qzProgram.h"
#include "qzXDisplay.h"

namespace fs = std::filesystem;

namespace {

using qztest::listing;
using qztest::slurp;

// The test card's corner marks where the default quad, the middle half of the window, shows them.
struct Mark {
    int x, y;
    std::array<int, 3> colour;
};
const Mark kMarks[] = {{345, 265, {255, 0, 0}},
                       {935, 265, {0, 255, 0}},
                       {345, 695, {0, 0, 255}},
                       {935, 695, {255, 255, 0}},
                       {300, 220, {0, 0, 0}}};

bool showsTheCard(Display* display, Window window) {
    for (const Mark& m : kMarks) {
        const std::array<int, 3> got = qztest::windowPixel(display, window, m.x, m.y);
        for (int i = 0; i < 3; ++i) {
            if (std::abs(got[i] - m.colour[i]) > 8) return false;
        }
    }
    return true;
}

class AwayFromTheBuild : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qz_away_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        fs::create_directories(home());
        fs::create_directories(work());
        ASSERT_NE(display.display(), "") << "Xvfb did not start";
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // a window may go while read
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
    fs::path home() const { return base / "home"; }
    fs::path work() const { return base / "work"; }

    // Starts `program` as an operator would, waits for the test card, presses S, waits for both
    // settings files in `data`, closes the window; the program's log.
    std::string showAndSave(const fs::path& program, const fs::path& data) {
        const auto env = qztest::environment(
            {"DISPLAY", "HOME", "XDG_DATA_HOME", "QZ_DATA_DIR"},
            {"DISPLAY=" + display.display(), "HOME=" + home().string(), "LIBGL_ALWAYS_SOFTWARE=1"});
        Display* x = XOpenDisplay(display.display().c_str());
        EXPECT_NE(x, nullptr);
        if (x == nullptr) return "";
        qztest::Program run(program.string(), {}, env, work().string());
        EXPECT_TRUE(run.started());
        Window window = 0;
        EXPECT_TRUE(qztest::waitUntil([&] {
            XSync(x, False);
            return (window = qztest::shownWindowOf(x, run.id())) != 0;
        })) << run.output();
        if (window != 0) {
            EXPECT_TRUE(qztest::waitUntil([&] { return showsTheCard(x, window); })) << "the test card, shown";
            qztest::sendKey(x, window, XK_s);
            EXPECT_TRUE(qztest::waitUntil([&] {
                return fs::exists(data / "settings/homo_setting.xml") &&
                       fs::exists(data / "settings/spout_settings.xml");
            })) << "S saves the mapping and the sender name";
            qztest::sendDeleteWindow(x, window);
        }
        std::string log;
        const int status = run.finish(log);
        XCloseDisplay(x);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        return log;
    }

    fs::path base;
    qztest::OwnDisplay display;
};

} // namespace

TEST_F(AwayFromTheBuild, AnInstalledProgramKeepsTheOperatorsFilesInTheirHome) {
    const fs::path prefix = base / "prefix";
    std::string installLog;
    qztest::Program install(QZ_CMAKE, {"--install", QZ_BUILD_DIR, "--prefix", prefix.string()},
                            qztest::environment({"DESTDIR"}), work().string());
    const int installed = install.finish(installLog);
    ASSERT_TRUE(WIFEXITED(installed) && WEXITSTATUS(installed) == 0) << installLog;
    for (const char* file :
         {"bin/qzmapper", "bin/qz_spout_sender", "share/qzmapper/data/image/clr_fk_brd.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_TRUE(slurp(prefix / "share/qzmapper/data/image/clr_fk_brd.png") == slurp(QZ_TEST_CARD));
    EXPECT_FALSE(fs::exists(prefix / "bin/data"))
        << "the installed program must not find a data folder beside it";

    const auto prefixBefore = listing(prefix);
    const auto sourceBefore = listing(QZ_SOURCE_DATA);
    const auto buildBefore = listing(QZ_BUILD_DATA);
    const fs::path own = home() / ".local/share/qzmapper";
    const std::string log = showAndSave(prefix / "bin/qzmapper", own);

    EXPECT_NE(log.find("qzmapper: data folder \"" + own.string() +
                       "\" (the operator's folder, defaults from " +
                       (prefix / "share/qzmapper/data").string() + "), 1 defaults copied in"),
              std::string::npos)
        << log;
    EXPECT_TRUE(slurp(own / "image/clr_fk_brd.png") == slurp(QZ_TEST_CARD)) << "the test card, seeded";
    EXPECT_EQ(listing(prefix), prefixBefore) << "nothing written under the prefix";
    EXPECT_EQ(listing(QZ_SOURCE_DATA), sourceBefore) << "nothing written in the source tree's data folder";
    EXPECT_EQ(listing(QZ_BUILD_DATA), buildBefore) << "nothing written in the build's data folder";
    EXPECT_TRUE(fs::is_empty(work())) << "nothing written in the working folder";
}

TEST_F(AwayFromTheBuild, ACopiedProgramFolderUsesTheDataBesideIt) {
    const fs::path copy = base / "moved/bin";
    fs::create_directories(copy.parent_path());
    fs::copy(fs::path(QZ_PROGRAM).parent_path(), copy,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // A fresh operator: whatever the build's own runs saved stays behind.
    fs::remove_all(copy / "data/settings");
    fs::remove(copy / "data/settings.xml");

    const auto sourceBefore = listing(QZ_SOURCE_DATA);
    const auto buildBefore = listing(QZ_BUILD_DATA);
    const std::string log = showAndSave(copy / "qzmapper", copy / "data");

    EXPECT_NE(log.find("qzmapper: data folder \"" + (copy / "data").string() +
                       "\" (the folder beside the program)"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(home() / ".local/share/qzmapper"));
    EXPECT_EQ(listing(QZ_SOURCE_DATA), sourceBefore) << "nothing written in the source tree's data folder";
    EXPECT_EQ(listing(QZ_BUILD_DATA), buildBefore) << "nothing written in the build's data folder";
    EXPECT_TRUE(fs::is_empty(work())) << "nothing written in the working folder";
}
