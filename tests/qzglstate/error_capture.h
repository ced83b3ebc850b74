#pragma once
// Reading the addon's printed error texts in tests.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

// The text printed for a check on `line` of the addon header `header` (a file in QZ_GLSTATE_SRC).
inline std::string error_text(const char* header, int line, const std::string& message) {
    return std::string("Error:\nFile: ") + QZ_GLSTATE_SRC + "/" + header +
           "\n Line: " + std::to_string(line) + "\nMessage: " + message + "\n";
}

// Runs `action`, which must raise std::runtime_error with `message`; returns what it printed.
inline std::string printed_by_failure(const std::function<void()>& action, const std::string& message) {
    testing::internal::CaptureStdout();
    std::string raised;
    try {
        action();
    } catch (const std::runtime_error& e) {
        raised = e.what();
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(raised, message);
    return printed;
}
