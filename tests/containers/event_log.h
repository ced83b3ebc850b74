/*
 * Gives each watched container a name and appends one text line per event it fires to a log that
 * callers share, so that tests can compare the order of events with an expected list of strings.
 * Listening starts in the constructor and ends at the first call to stop, at destruction or when
 * the container announces its own destruction. Each recorder holds references to its container and
 * log, so both must outlive it.
 */
#pragma once
// Records the events of containers as lines of one shared log, for comparing sequences.
#include <cstdio>
#include <string>
#include <vector>

#include "qzContainer.h"

using EventLog = std::vector<std::string>;

// Logs every event of one container as "<name> <event>", mouse events with their record
// "(x, y) b<button>" and, when scrolled, " s(x, y)"; resized with its size.
class EventRecorder {
public:
    EventRecorder(qzContainer& container, std::string name, EventLog& log)
        : c(container), name(std::move(name)), log(log) {
        // All listeners are added at priority 200, and listen(false) removes them at the same
        // priority so that each removal matches its addition.
        listen(true);
    }
    ~EventRecorder() { stop(); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;
    // Stops recording (also done by the container's destruction).
    void stop() {
        // The stopped flag makes stop safe to call more than once, including from the destructor
        // after an explicit stop.
        if (stopped) return;
        stopped = true;
        listen(false);
    }

private:
    void listen(bool on) {
        auto each = [this, on](auto& event, auto method) {
            if (on) {
                ofAddListener(event, this, method, 200);
            } else {
                ofRemoveListener(event, this, method, 200);
            }
        };
        each(c.pressed, &EventRecorder::onPressed);
        each(c.released, &EventRecorder::onReleased);
        each(c.dragged, &EventRecorder::onDragged);
        each(c.entered, &EventRecorder::onEntered);
        each(c.moved, &EventRecorder::onMoved);
        each(c.exited, &EventRecorder::onExited);
        each(c.scrolled, &EventRecorder::onScrolled);
        each(c.resized, &EventRecorder::onResized);
        each(c.destroyed, &EventRecorder::onDestroyed);
        each(c.attached, &EventRecorder::onAttached);
        each(c.detached, &EventRecorder::onDetached);
    }
    static std::string number(float v) {
        char text[32];
        // The %g format keeps short numbers short: 2 prints as "2" and 3.5 as "3.5".
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void mouse(const char* event, const qzMouseEventArgs& a) {
        std::string line =
            name + " " + event + " (" + number(a.x) + ", " + number(a.y) + ") b" + std::to_string(a.button);
        // The scroll part is added only when a scroll amount is nonzero, so plain mouse events end
        // at the button.
        if (a.scrollX != 0 || a.scrollY != 0)
            line += " s(" + number(a.scrollX) + ", " + number(a.scrollY) + ")";
        // This marker shows that an event reported some other container as its source.
        if (a.container != &c) line += " WRONG CONTAINER";
        log.push_back(line);
    }
    void onPressed(qzMouseEventArgs& a) { mouse("pressed", a); }
    void onReleased(qzMouseEventArgs& a) { mouse("released", a); }
    void onDragged(qzMouseEventArgs& a) { mouse("dragged", a); }
    void onEntered(qzMouseEventArgs& a) { mouse("entered", a); }
    void onMoved(qzMouseEventArgs& a) { mouse("moved", a); }
    void onExited(qzMouseEventArgs& a) { mouse("exited", a); }
    void onScrolled(qzMouseEventArgs& a) { mouse("scrolled", a); }
    void onResized(qzResizedEventArgs& a) {
        log.push_back(name + " resized " + number(a.size.x) + "x" + number(a.size.y) +
                      (a.container == &c ? "" : " WRONG CONTAINER"));
    }
    void onDestroyed(const void* sender, qzContainerEventArgs& a) {
        log.push_back(name + " destroyed" + (a.container == &c && sender == &c ? "" : " WRONG CONTAINER"));
        // Setting the flag without removing listeners keeps a later stop or the destructor from
        // touching events that no longer exist.
        stopped = true; // the events go with the container
    }
    void onAttached(ofEventArgs&) { log.push_back(name + " attached"); }
    void onDetached(ofEventArgs&) {
        // The detached line also records whether the container still had a parent when the event
        // fired.
        log.push_back(name + " detached" + (c.getParent() != nullptr ? "" : " WITHOUT PARENT"));
    }

    qzContainer& c;
    std::string name;
    EventLog& log;
    bool stopped = false;
};
