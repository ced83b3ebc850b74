#include "ofxEnum.h"

#include <cstring>
#include <unordered_set>

ofxEnumBase::ofxEnumBase(const std::string& bareName) : name(internName(bareName)) {}

ofxEnumBase& ofxEnumBase::operator=(const ofxEnumBase& source) {
    if (source.count == 0 && count > 0 && source.name != nullptr) {
        // Keep this table and look the name up in it; a missing name gives none (no name, -1),
        // also with a values table, which must not be read at index -1.
        const int i = indexOf(source.name);
        value = i < 0 ? -1 : (values != nullptr ? values[i] : i);
        name = getName(i);
        return *this;
    }
    name = source.name;
    value = source.value;
    names = source.names;
    values = source.values;
    count = source.count;
    return *this;
}

std::vector<std::string> ofxEnumBase::getNames() const {
    std::vector<std::string> result;
    if (names == nullptr) return result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.emplace_back(names[i]);
    return result;
}

const char* ofxEnumBase::getName(int index) const {
    if (names == nullptr || index < 0 || static_cast<std::size_t>(index) >= count) return nullptr;
    return names[index];
}

int ofxEnumBase::indexOf(const std::string& text) const {
    if (names == nullptr) return -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strlen(names[i]) == text.size() && text.compare(names[i]) == 0) return static_cast<int>(i);
    }
    return -1;
}

const char* ofxEnumBase::internName(const std::string& text) {
    // Node-based set: pooled strings never move, so their characters stay valid until exit.
    static std::unordered_set<std::string> pool;
    return pool.insert(text).first->c_str();
}

std::ostream& operator<<(std::ostream& os, const ofxEnumBase& e) {
    return os << (e.name != nullptr ? e.name : "(Null)");
}

std::istream& operator>>(std::istream& is, ofxEnumBase& e) {
    std::string token;
    is >> token;
    if (e.count > 0)
        e = ofxEnumBase(token);
    else
        e.name = ofxEnumBase::internName(token);
    return is;
}
