#pragma once
// Logging as streams: `ofLogWarning("module") << "text " << value;` prints one line
// when the statement ends: "[warning] module: text 42". Notices (and verbose lines)
// go to standard output, warnings and errors to standard error; lines below the
// log level are dropped.
#include <ostream>
#include <sstream>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
    OF_LOG_SILENT,
};

//! Lines below `level` are dropped (the default level is OF_LOG_NOTICE).
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
//! "verbose", "notice", "warning", "error", "fatal", "silent".
std::string ofGetLogLevelName(ofLogLevel level);

//! One log line, written when the object is destroyed.
class ofLog {
public:
    //! A notice without a module.
    ofLog();
    explicit ofLog(ofLogLevel level);
    //! A complete line at once.
    ofLog(ofLogLevel level, const std::string& message);
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;
    ~ofLog();

    //! Appends a value as operator<< writes it.
    template <class T> ofLog& operator<<(const T& value) {
        message << value;
        return *this;
    }
    //! Stream manipulators (std::setprecision takes the template above).
    ofLog& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        manipulator(message);
        return *this;
    }

protected:
    ofLog(ofLogLevel level, const std::string& module, const std::string& message);

private:
    ofLogLevel level;
    std::string module;
    std::ostringstream message;
};

//! Lines of one level with a module name: `ofLogNotice("ofDirectory") << ...`.
template <ofLogLevel Level> class ofLogAtLevel : public ofLog {
public:
    explicit ofLogAtLevel(const std::string& module = "", const std::string& message = "")
        : ofLog(Level, module, message) {}
};

using ofLogVerbose = ofLogAtLevel<OF_LOG_VERBOSE>;
using ofLogNotice = ofLogAtLevel<OF_LOG_NOTICE>;
using ofLogWarning = ofLogAtLevel<OF_LOG_WARNING>;
using ofLogError = ofLogAtLevel<OF_LOG_ERROR>;
using ofLogFatalError = ofLogAtLevel<OF_LOG_FATAL_ERROR>;
