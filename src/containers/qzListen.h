#pragma once
// Listening and unlistening from one list: the code that attaches a set of listeners also
// detaches exactly that set.
#include "ofEvent.h"

// Adds (`on`) or removes `method` of `object` as a listener of `event`, after the application.
template <typename Event, typename Object, typename Method>
void qzListen(bool on, Event& event, Object* object, Method method) {
    if (on) {
        ofAddListener(event, object, method, OF_EVENT_ORDER_AFTER_APP);
    } else {
        ofRemoveListener(event, object, method, OF_EVENT_ORDER_AFTER_APP);
    }
}
