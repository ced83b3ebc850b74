// One line per statement, on the stream of its level, with the module name.
#include <gtest/gtest.h>

#include <iomanip>
#include <string>

#include "ofLog.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// SetUp captures both streams and TearDown restores the log level, so each test must call
// captured() exactly once to end both captures.
class ofLogTest : public testing::Test {
protected:
    void SetUp() override {
        previous = ofGetLogLevel();
        CaptureStdout();
        CaptureStderr();
    }
    void TearDown() override { ofSetLogLevel(previous); }
    //! Ends the capture: (standard output, standard error).
    std::pair<std::string, std::string> captured() {
        // Standard output is read into a local first, then standard error, so each string comes
        // from its own capture.
        std::string out = GetCapturedStdout();
        return {out, GetCapturedStderr()};
    }
    ofLogLevel previous = OF_LOG_NOTICE;
};

TEST_F(ofLogTest, LevelsGoToTheirStreams) {
    ofLogNotice("ofDirectory") << "made " << 2 << " folders";
    ofLogWarning() << "ofxBaseGroup; no control for parameter of type "
                   << "d";
    ofLogError("mod") << std::fixed << std::setprecision(1) << 0.25f;
    ofLog() << "plain";
    ofLogVerbose("mod") << "dropped below the default level";
    auto [out, err] = captured();
    // Notice and plain ofLog() lines go to standard output, while warning and error lines go to
    // standard error. Without a module name, the line is "[level] text" with no colon. Verbose
    // falls below the default notice level.
    EXPECT_EQ(out, "[notice] ofDirectory: made 2 folders\n[notice] plain\n");
    EXPECT_EQ(err, "[warning] ofxBaseGroup; no control for parameter of type d\n[error] mod: 0.2\n");
}

TEST_F(ofLogTest, TheLevelFiltersLines) {
    ofSetLogLevel(OF_LOG_ERROR);
    ofLogWarning("mod", "hidden");
    ofLogError("mod", "shown");
    ofSetLogLevel(OF_LOG_SILENT);
    ofLogFatalError("mod") << "hidden too";
    ofSetLogLevel(OF_LOG_VERBOSE);
    ofLogVerbose("mod") << "verbose" << std::endl;
    auto [out, err] = captured();
    // std::endl inside the statement adds one newline and the end of the statement adds another,
    // which gives the empty line.
    EXPECT_EQ(out, "[verbose] mod: verbose\n\n");
    EXPECT_EQ(err, "[error] mod: shown\n");
}

} // namespace
