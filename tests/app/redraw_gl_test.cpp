// Every operator operation in the main window, with the placeholder and with a still sender:
// the window shows what a full redraw of the same state shows, and after a load what a fresh
// start on that file shows.
#include "redraw_table.h"

using RedrawTest = RedrawTable;

TEST_F(RedrawTest, EveryOperationWithThePlaceholderShowsTheFullRedraw) {
    runAll(Input::Placeholder, false);
}

TEST_F(RedrawTest, EveryOperationWithAStillSenderShowsTheFullRedraw) {
    startSender(kSenderWidth, kSenderHeight, 0);
    ASSERT_FALSE(HasFatalFailure());
    runAll(Input::Sender, false);
}
