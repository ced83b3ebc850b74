#pragma once
// Listeners that count what reaches them: a parameter's changes, and the mouse and key events
// that get as far as the application's priority (a widget that uses an event stops it before).
#include "ofEvents.h"
#include "ofParameter.h"

#include <vector>

//! Counts a parameter's change events and keeps the last value; P may be a view's source.
template <class T> struct ChangeCounter {
    template <class P> explicit ChangeCounter(P& p_) : p(p_) {
        ofAddListener(p, this, &ChangeCounter::onChange);
    }
    ~ChangeCounter() { ofRemoveListener(p, this, &ChangeCounter::onChange); }
    void onChange(T& v) {
        ++count;
        last = v;
    }
    ofParameter<T> p;
    int count = 0;
    T last{};
};

//! Counts the events of one kind that reach the application's priority.
template <class Args> struct AppCounter {
    AppCounter(ofEvent<Args>& e_) : e(e_) { ofAddListener(e, this, &AppCounter::on, OF_EVENT_ORDER_APP); }
    ~AppCounter() { ofRemoveListener(e, this, &AppCounter::on, OF_EVENT_ORDER_APP); }
    void on(Args& args) { seen.push_back(args); }
    int count() const { return static_cast<int>(seen.size()); }
    ofEvent<Args>& e;
    std::vector<Args> seen;
};
