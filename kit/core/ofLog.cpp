/*
 * Each ofLog collects its text in a string stream. Its destructor checks the level against the
 * process-wide threshold and, if it passes, writes "[level] module: text" as one line under a
 * mutex and flushes it.
 */
#include "ofLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// The process-wide log level; lines from several threads are written whole.
std::atomic<int> currentLevel{OF_LOG_NOTICE};
std::mutex writeMutex;

} // namespace

void ofSetLogLevel(ofLogLevel level) {
    currentLevel = level;
}

ofLogLevel ofGetLogLevel() {
    return static_cast<ofLogLevel>(currentLevel.load());
}

std::string ofGetLogLevelName(ofLogLevel level) {
    switch (level) {
    case OF_LOG_VERBOSE:
        return "verbose";
    case OF_LOG_NOTICE:
        return "notice";
    case OF_LOG_WARNING:
        return "warning";
    case OF_LOG_ERROR:
        return "error";
    case OF_LOG_FATAL_ERROR:
        return "fatal";
    case OF_LOG_SILENT:
        return "silent";
    }
    return "unknown";
}

ofLog::ofLog() : ofLog(OF_LOG_NOTICE, "", "") {}

ofLog::ofLog(ofLogLevel level_) : ofLog(level_, "", "") {}

ofLog::ofLog(ofLogLevel level_, const std::string& message_) : ofLog(level_, "", message_) {}

ofLog::ofLog(ofLogLevel level_, const std::string& module_, const std::string& message_)
    : level(level_), module(module_) {
    message << message_;
}

ofLog::~ofLog() {
    // SILENT lines are never written, whatever the threshold; the comparison relies on the enum
    // order from VERBOSE up to FATAL_ERROR.
    if (level == OF_LOG_SILENT || level < ofGetLogLevel()) return;
    std::string line = "[" + ofGetLogLevelName(level) + "] ";
    if (!module.empty()) line += module + ": ";
    line += message.str();
    line += '\n';
    // Verbose and notice lines go to stdout, all higher levels to stderr.
    std::FILE* stream = level <= OF_LOG_NOTICE ? stdout : stderr;
    // Only the write is locked, so lines from several threads never interleave.
    std::lock_guard<std::mutex> lock(writeMutex);
    std::fputs(line.c_str(), stream);
    std::fflush(stream);
}
