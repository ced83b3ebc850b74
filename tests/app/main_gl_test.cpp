// The built program, run as a supervisor runs it: its exit status and what it logs when it gets
// no window, status 0 after a loop that ran and was closed by the window manager, and its
// command line and the data folder it names in its log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "qzProgram.h"
#include "qzXDisplay.h"

namespace fs = std::filesystem;

namespace {

// A display number nothing listens on.
std::string absentDisplay() {
    int n = 4242;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        ++n;
    return ":" + std::to_string(n);
}

// The program with DISPLAY set to `display` (null: unset) and no data folder named.
std::vector<std::string> withDisplay(const char* display) {
    if (display == nullptr) return qztest::environment({"DISPLAY", "QZ_DATA_DIR"});
    return qztest::environment({"DISPLAY", "QZ_DATA_DIR"}, {std::string("DISPLAY=") + display});
}

} // namespace

TEST(ProgramExit, NoWindowEndsWithAFailureStatusAndSaysSo) {
    const std::string absent = absentDisplay();
    const struct {
        const char* name;
        const char* display;
    } cases[] = {
        {"no DISPLAY", nullptr},
        {"an empty DISPLAY", ""},
        {"a display nothing listens on", absent.c_str()}, // GLFW retries it for a while
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::Program program(QZ_PROGRAM, {}, withDisplay(c.display));
        ASSERT_TRUE(program.started());
        std::string log;
        const int status = program.finish(log);
        ASSERT_TRUE(WIFEXITED(status)) << log;
        EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE) << log;
        EXPECT_NE(log.find("GLFW could not start"), std::string::npos) << log;
        EXPECT_NE(log.find("qzmapper: no main window"), std::string::npos) << log;
        // The retries say why once, not once a try.
        std::size_t glfwLines = 0;
        for (std::size_t at = log.find("GLFW error"); at != std::string::npos;
             at = log.find("GLFW error", at + 1))
            ++glfwLines;
        EXPECT_LE(glfwLines, 1u) << log;
    }
}

TEST(ProgramExit, ALoopClosedByTheWindowManagerEndsWithStatusZero) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') GTEST_SKIP() << "no display";
    // Other tests' windows come and go between listing them and asking about them.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    qztest::Program program(QZ_PROGRAM, {}, withDisplay(name));
    ASSERT_TRUE(program.started());
    // Shown after the loop's first update: set-up has run.
    Window window = 0;
    while ((window = qztest::shownWindowOf(display, program.id())) == 0) {
        XSync(display, False);
        std::this_thread::yield();
    }
    qztest::sendDeleteWindow(display, window);
    std::string log;
    const int status = program.finish(log);
    XCloseDisplay(display);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_EQ(log.find("no main window"), std::string::npos) << log;
}

// Without a display the program still reads its command line and names its data folder
// before it ends for want of a window (status 1); a command line or named folder that cannot
// work ends it with status 2 before that.
TEST(ProgramCommandLine, NamesTheDataFolderItUsesOrRefusesTheCommandLine) {
    char pattern[] = "/tmp/qz_main_cli_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path work = pattern;
    fs::create_directories(work / "show/data");
    fs::create_directories(work / "other");
    const std::string show = (work / "show/data").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string environment; // QZ_DATA_DIR's value; empty: unset
        int status;
        std::string logged;
    } cases[] = {
        {"--data relative to the working folder",
         {"--data", "show/data"},
         "",
         1,
         "qzmapper: data folder \"" + show + "\" (--data)"},
        {"--data=FOLDER", {"--data=" + show + "/"}, "", 1, "data folder \"" + show + "\" (--data)"},
        {"--data before QZ_DATA_DIR", {"--data", "show/data"}, "other", 1, "data folder \"" + show + "\""},
        {"QZ_DATA_DIR relative to the working folder",
         {},
         "show/data",
         1,
         "data folder \"" + show + "\" (QZ_DATA_DIR)"},
        {"--data without a folder", {"--data"}, "", 2, "qzmapper: --data needs a folder\nusage: qzmapper"},
        {"--data=", {"--data="}, "", 2, "--data needs a folder"},
        {"--data naming no folder",
         {"--data", "missing"},
         "",
         2,
         "[error] qzmapper: --data names \"" + (work / "missing").string() + "\", which is not a folder"},
        {"QZ_DATA_DIR naming no folder", {}, "missing", 2, "QZ_DATA_DIR names"},
        {"an unknown argument", {"--dta", "show/data"}, "", 2, "qzmapper: unknown argument \"--dta\""},
        {"--help", {"--help"}, "", 0, "usage: qzmapper [--data FOLDER]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> env = qztest::environment({"DISPLAY", "QZ_DATA_DIR"});
        if (!c.environment.empty()) env.push_back("QZ_DATA_DIR=" + c.environment);
        qztest::Program program(QZ_PROGRAM, c.args, env, work.string());
        ASSERT_TRUE(program.started());
        std::string log;
        const int status = program.finish(log);
        ASSERT_TRUE(WIFEXITED(status)) << log;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        const bool runs = c.status == 1;
        EXPECT_EQ(log.find("no main window") != std::string::npos, runs) << log;
    }
    EXPECT_FALSE(fs::exists(work / "missing"));
    fs::remove_all(work);
}
