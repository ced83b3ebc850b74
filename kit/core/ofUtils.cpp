/*
 * Implements the bool parsing, the ofTo* wrappers over ofFromString, and the elapsed-time queries,
 * all three measured from processStart.
 */
#include "ofUtils.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Taken during static initialisation, so the clock counts from process start
// rather than from its first use.
const Clock::time_point processStart = Clock::now();

} // namespace

template <> bool ofFromString<bool>(const std::string& text) {
    std::istringstream in(text);
    std::string token;
    in >> token;
    // Lowercasing the first token lets "TRUE" or "False" match; any other token falls through to a
    // numeric read of the whole text, so "2" is true, while "0.0" and "yes" (read as 0) are false.
    std::transform(token.begin(), token.end(), token.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (token == "true") return true;
    if (token == "false") return false;
    return ofFromString<double>(text) != 0.0;
}

int ofToInt(const std::string& text) {
    return ofFromString<int>(text);
}

float ofToFloat(const std::string& text) {
    return ofFromString<float>(text);
}

double ofToDouble(const std::string& text) {
    return ofFromString<double>(text);
}

bool ofToBool(const std::string& text) {
    return ofFromString<bool>(text);
}

uint64_t ofGetElapsedTimeMicros() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - processStart).count());
}

uint64_t ofGetElapsedTimeMillis() {
    // Integer division truncates: 1999 microseconds give 1 millisecond.
    return ofGetElapsedTimeMicros() / 1000;
}

float ofGetElapsedTimef() {
    // Dividing in double before narrowing to float keeps full precision up to the final
    // conversion.
    return static_cast<float>(ofGetElapsedTimeMicros() / 1000000.0);
}
