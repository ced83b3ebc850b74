// Every operator operation in Monitor Mode, with the placeholder and with a still sender: the
// output window and the main window's preview show what a full redraw of the same state shows,
// and after a load what a fresh start on that file shows. Needs a display with two monitors
// (scripts/xdummy.sh); skips with fewer.
#include "redraw_table.h"

namespace {

class MonitorRedrawTest : public RedrawTable {
protected:
    void SetUp() override {
        RedrawTable::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        start(); // GLFW is up from the first window on
        int count = 0;
        glfwGetMonitors(&count);
        stop();
        if (count < 2) GTEST_SKIP() << "one monitor only";
    }
    // Monitor Mode off and on again, by its key and by its parameter.
    std::vector<Row> monitorRows() {
        return {
            {"m: Monitor Mode off", [this] { monitorMode([this] { key(GLFW_KEY_M); }, false); }},
            {"m: Monitor Mode on", [this] { monitorMode([this] { key(GLFW_KEY_M); }, true); }},
            {"Monitor Mode off", [this] { monitorMode([this] { renderer().monitorMode = false; }, false); }},
            {"Monitor Mode", [this] { monitorMode([this] { renderer().monitorMode = true; }, true); }},
        };
    }
    // Monitor Mode switched by `toggle`, waited for until the output window is shown or gone.
    void monitorMode(const std::function<void()>& toggle, bool on) {
        toggle();
        passUntil(
            [&] {
                return on ? output() != nullptr && output()->isShown()
                          : ofGetMainLoop()->getWindows().size() == 1;
            },
            on ? "the output window shown" : "the output window closed");
        pass();
    }
};

} // namespace

TEST_F(MonitorRedrawTest, EveryOperationWithThePlaceholderShowsTheFullRedraw) {
    runAll(Input::Placeholder, true, monitorRows());
}

TEST_F(MonitorRedrawTest, EveryOperationWithAStillSenderShowsTheFullRedraw) {
    startSender(kSenderWidth, kSenderHeight, 0);
    ASSERT_FALSE(HasFatalFailure());
    runAll(Input::Sender, true, monitorRows());
}
