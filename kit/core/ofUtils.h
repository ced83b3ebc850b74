#pragma once
// Text conversions and the elapsed-time clock.
//
// ofToString writes a value with its operator<<; ofFromString reads one with its
// operator>> into a value-initialised T, so text that holds no value of T gives T{}
// (0 for numbers). Types with a text form of their own specialise the two templates.
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

//! The value's text as operator<< writes it (default stream format: 6 significant digits).
template <class T> std::string ofToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

//! The value in fixed notation with `precision` digits after the point.
template <class T> std::string ofToString(const T& value, int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision) << value;
    return out.str();
}

//! The value read from the start of `text`; T{} when the text holds none.
template <class T> T ofFromString(const std::string& text) {
    T value{};
    std::istringstream in(text);
    in >> value;
    return value;
}

//! The whole text, blanks included.
template <> inline std::string ofFromString<std::string>(const std::string& text) {
    return text;
}

//! "true" / "false" (any case), otherwise the leading number, non-zero being true.
template <> bool ofFromString<bool>(const std::string& text);

//! The leading integer of the text, 0 when there is none.
int ofToInt(const std::string& text);
//! The leading number of the text, 0 when there is none.
float ofToFloat(const std::string& text);
double ofToDouble(const std::string& text);
//! As ofFromString<bool>.
bool ofToBool(const std::string& text);

//! Time since the process started (steady clock).
uint64_t ofGetElapsedTimeMillis();
uint64_t ofGetElapsedTimeMicros();
float ofGetElapsedTimef();
