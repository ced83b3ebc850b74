#pragma once
// The records of the container events.
#include "ofVec2f.h"

class qzContainer;

// A mouse event raised on one container, in that container's local coordinates.
struct qzMouseEventArgs {
    qzContainer* container = nullptr; // the container the event is raised on
    float x = 0;                      // pointer, local coordinates
    float y = 0;
    int button = 0;    // the kit's button number of the window event
    float scrollX = 0; // wheel amounts of a scroll; 0 in every other event
    float scrollY = 0;
};

// A pointer event raised again on `container` at its local x, y: the button kept, no scroll.
inline qzMouseEventArgs qzMouseRecord(qzContainer* container, float x, float y, int button) {
    qzMouseEventArgs record;
    record.container = container;
    record.x = x;
    record.y = y;
    record.button = button;
    return record;
}

// A container's setSize.
struct qzResizedEventArgs {
    qzContainer* container = nullptr; // the resized container
    ofVec2f size;                     // the new size, as passed to setSize
};

// A container's destruction (raised first thing in its destructor).
struct qzContainerEventArgs {
    qzContainer* container = nullptr; // the container being destroyed
};
