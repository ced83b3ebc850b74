#pragma once
// An enumeration value that a kit parameter can hold: its current name and number plus the
// name table of its enum type, so widgets can list the choices and text can be resolved by name.
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

//! An enum value: empty (no name, -1, no table), a bare name (pooled name, -1, no table), an
//! enumerator (table entry i, its number) or none (a table, no name, -1). Owns nothing: copies
//! share the static tables and the pooled names. Never deleted through a base pointer.
class ofxEnumBase {
public:
    //! The empty value.
    ofxEnumBase() = default;
    //! A bare name: the pooled copy of the text, number -1, no table.
    explicit ofxEnumBase(const std::string& bareName);
    //! A value with every field given (the enumerator constants are made this way).
    constexpr ofxEnumBase(const char* name_, int value_, const char* const* names_, const int* values_,
                          std::size_t count_)
        : name(name_), value(value_), names(names_), values(values_), count(count_) {}
    //! Copies the five fields.
    ofxEnumBase(const ofxEnumBase&) = default;

    //! Resolves a tableless named source against this value's table; otherwise takes every field.
    ofxEnumBase& operator=(const ofxEnumBase& source);

    //! The table's names in table order; empty without a table.
    virtual std::vector<std::string> getNames() const;
    //! The table entry at an index; null for -1 and any index outside the table.
    virtual const char* getName(int index) const;
    //! Index of the first table entry equal to the text (exact bytes); -1 when none matches.
    virtual int indexOf(const std::string& text) const;

    //! The pooled copy of a text: the same text always gives the same pointer, valid until exit.
    static const char* internName(const std::string& text);

    const char* name = nullptr;         //!< current name; null = no name
    int value = -1;                     //!< current number; -1 = none
    const char* const* names = nullptr; //!< the enum type's name table; null = no table
    const int* values = nullptr;        //!< numbers parallel to names; null = number is the index
    std::size_t count = 0;              //!< entries in names; 0 = no table
};

//! The text form: the name, "(Null)" without one.
std::ostream& operator<<(std::ostream& os, const ofxEnumBase& e);
//! Reads one token: a tabled value resolves it by name, a tableless one takes it as its name.
std::istream& operator>>(std::istream& is, ofxEnumBase& e);

//! The tables of an enum type T; specialise with `names` (C strings in enumerator order),
//! `values` (numbers parallel to names, or nullptr: the number is the index) and `count`.
template <class T> struct ofxEnumTable;

//! An enum value bound to the enum type T; the same data and behaviour as ofxEnumBase.
template <class T> class ofxEnum : public ofxEnumBase {
public:
    //! The empty value.
    ofxEnum() = default;
    //! A bare name (see ofxEnumBase).
    explicit ofxEnum(const std::string& bareName) : ofxEnumBase(bareName) {}
    //! The constant of one enumerator: its table entry, its number, T's tables.
    constexpr ofxEnum(T enumerator)
        : ofxEnumBase(nameOf(enumerator), numberOf(enumerator), ofxEnumTable<T>::names,
                      ofxEnumTable<T>::values, ofxEnumTable<T>::count) {}
    //! Copies the five fields of any enum value (a bare name stays bare until assigned).
    ofxEnum(const ofxEnumBase& other) : ofxEnumBase(other) {}
    ofxEnum(const ofxEnum&) = default;

    ofxEnum& operator=(const ofxEnum& source) {
        ofxEnumBase::operator=(source);
        return *this;
    }
    ofxEnum& operator=(const ofxEnumBase& source) {
        ofxEnumBase::operator=(source);
        return *this;
    }

private:
    // Table index of an enumerator; -1 when T's tables do not list it.
    static constexpr int indexOfEnumerator(T enumerator) {
        const int number = static_cast<int>(enumerator);
        const int* values = ofxEnumTable<T>::values; // an array or nullptr
        if (values == nullptr)
            return number >= 0 && static_cast<std::size_t>(number) < ofxEnumTable<T>::count ? number : -1;
        for (std::size_t i = 0; i < ofxEnumTable<T>::count; ++i)
            if (values[i] == number) return static_cast<int>(i);
        return -1;
    }
    static constexpr const char* nameOf(T enumerator) {
        const int i = indexOfEnumerator(enumerator);
        return i < 0 ? nullptr : ofxEnumTable<T>::names[i];
    }
    static constexpr int numberOf(T enumerator) {
        return indexOfEnumerator(enumerator) < 0 ? -1 : static_cast<int>(enumerator);
    }
};

// The enum parameter and its view of typed enum parameters.
#include "ofxEnumParameter.h"
