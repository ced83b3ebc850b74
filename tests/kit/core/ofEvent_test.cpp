// Listener order, registration identity, changes during dispatch, stopping, senders.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ofEvent.h"

namespace {

using Trace = std::vector<std::string>;

// A listener that records its calls as "<name>" or "<name>:<value>".
struct Recorder {
    // Holds a reference to the trace, so the trace must outlive the recorder. Each method appends
    // its own tag, so a test can compare the exact order of calls.
    Recorder(Trace& trace_, std::string name_) : trace(trace_), name(std::move(name_)) {}
    void onInt(int& v) { trace.push_back(name + ":" + std::to_string(v)); }
    void onOther(int&) { trace.push_back(name + "/other"); }
    void onConst(const int& v) { trace.push_back(name + "c:" + std::to_string(v)); }
    // A bool listener that returns true stops the dispatch. onPass returns false and lets it go
    // on.
    bool onStop(int&) {
        trace.push_back(name + "!");
        return true;
    }
    bool onPass(int&) {
        trace.push_back(name + "?");
        return false;
    }
    // Checks only whether the sender matches expectedSender, which starts null.
    void onSender(const void* s, int&) {
        trace.push_back(name + (s == expectedSender ? "@sender" : "@other"));
    }
    void onVoid() { trace.push_back(name); }
    void onVoidSender(const void* s) { trace.push_back(name + (s == expectedSender ? "@sender" : "@other")); }

    Trace& trace;
    std::string name;
    const void* expectedSender = nullptr;
};

// Clears the trace first, so the returned copy shows the calls of this one dispatch only.
Trace raise(ofEvent<int>& e, Trace& trace, int v = 1) {
    trace.clear();
    ofNotifyEvent(e, v);
    return trace;
}

// The priorities are b 0, d 100, a default and c 200. a runs before c, so the default must equal
// 200, and listeners with the same priority run in the order they were added. The result is b, d,
// a, c.
TEST(ofEvent, RunsByPriorityThenRegistrationOrder) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a"), b(trace, "b"), c(trace, "c"), d(trace, "d");
    ofAddListener(e, &a, &Recorder::onInt); // default priority: after the application
    ofAddListener(e, &b, &Recorder::onInt, OF_EVENT_ORDER_BEFORE_APP);
    ofAddListener(e, &c, &Recorder::onInt, OF_EVENT_ORDER_AFTER_APP);
    ofAddListener(e, &d, &Recorder::onInt, OF_EVENT_ORDER_APP);
    EXPECT_EQ(raise(e, trace), (Trace{"b:1", "d:1", "a:1", "c:1"}));
    EXPECT_EQ(OF_EVENT_ORDER_BEFORE_APP, 0);
    EXPECT_EQ(OF_EVENT_ORDER_APP, 100);
    EXPECT_EQ(OF_EVENT_ORDER_AFTER_APP, 200);
}

// Adding the same object, method and priority again drops the old entry and appends a new one, so
// the order becomes b, a and the size stays 2.
TEST(ofEvent, AddingAnEqualRegistrationMovesItToTheEndOfItsPriority) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a"), b(trace, "b");
    ofAddListener(e, &a, &Recorder::onInt);
    ofAddListener(e, &b, &Recorder::onInt);
    ofAddListener(e, &a, &Recorder::onInt);
    EXPECT_EQ(raise(e, trace), (Trace{"b:1", "a:1"}));
    EXPECT_EQ(e.size(), 2u);
}

TEST(ofEvent, RegistrationIsObjectMethodAndPriority) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a"), b(trace, "b");
    ofAddListener(e, &a, &Recorder::onInt, 200);
    ofAddListener(e, &a, &Recorder::onOther, 200); // other method: a second registration
    ofAddListener(e, &a, &Recorder::onInt, 100);   // other priority: a third
    ofAddListener(e, &b, &Recorder::onInt, 200);   // other object: a fourth
    // The priority 100 entry runs first. Then the three priority 200 entries run in the order they
    // were added: a onInt, a onOther, b onInt.
    EXPECT_EQ(raise(e, trace), (Trace{"a:1", "a:1", "a/other", "b:1"}));

    // Removal must match object, method and priority all together. Any mismatch leaves all four
    // entries in place.
    ofRemoveListener(e, &a, &Recorder::onInt, 150); // no such priority: nothing happens
    ofRemoveListener(e, &b, &Recorder::onOther);    // never registered: nothing happens
    EXPECT_EQ(e.size(), 4u);
    ofRemoveListener(e, &a, &Recorder::onInt, 100);
    ofRemoveListener(e, &a, &Recorder::onInt); // default priority 200
    EXPECT_EQ(raise(e, trace), (Trace{"a/other", "b:1"}));
}

TEST(ofEvent, ListenerFormsReceiveArgumentAndSender) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a");
    int senderObject = 0;
    a.expectedSender = &senderObject;
    ofAddListener(e, &a, &Recorder::onConst);
    ofAddListener(e, &a, &Recorder::onSender);
    int v = 7;
    // onConst gets the value as const int&, and onSender gets the sender before the value.
    ofNotifyEvent(e, v, &senderObject);
    EXPECT_EQ(trace, (Trace{"ac:7", "a@sender"}));
    trace.clear();
    ofNotifyEvent(e, 8); // a temporary argument, no sender
    // Without a sender, the pointer passed on is not &senderObject, so onSender records "@other".
    EXPECT_EQ(trace, (Trace{"ac:8", "a@other"}));

    ofEvent<void> v0;
    ofAddListener(v0, &a, &Recorder::onVoid, 0);
    ofAddListener(v0, &a, &Recorder::onVoidSender);
    trace.clear();
    ofNotifyEvent(v0, &senderObject);
    EXPECT_EQ(trace, (Trace{"a", "a@sender"}));
    // Removal of a void listener needs the same priority, 0, that was used when adding it.
    ofRemoveListener(v0, &a, &Recorder::onVoid, 0);
    ofRemoveListener(v0, &a, &Recorder::onVoidSender);
    trace.clear();
    ofNotifyEvent(v0);
    EXPECT_TRUE(trace.empty());
}

// Overloads and inheritance: the signature picks the overload, and a registration
// made through a derived object is removed through it as well.
struct KeyBase {
    virtual ~KeyBase() = default;
    void keyPressed(int key) { keys.push_back(key); }
    void keyPressed(int& key) { keys.push_back(-key); }
    std::vector<int> keys;
};
struct OtherBase {
    virtual ~OtherBase() = default;
    int padding = 0;
};
// OtherBase comes first so that a KeyBase pointer to d can differ from &d. The removal below uses
// such a converted pointer.
struct KeyDerived : OtherBase, KeyBase {};

TEST(ofEvent, SignaturePicksTheOverloadAndBaseMethodsWork) {
    ofEvent<int> e;
    KeyDerived d;
    ofAddListener(e, &d, &KeyBase::keyPressed);
    ofAddListener(e, &d, &KeyBase::keyPressed); // replaces: one registration
    ofNotifyEvent(e, 5);
    EXPECT_EQ(d.keys, (std::vector<int>{-5}));
    ofRemoveListener(e, static_cast<KeyBase*>(&d), &KeyBase::keyPressed);
    EXPECT_EQ(e.size(), 0u);
}

TEST(ofEvent, PointerArgumentsAndTemporaries) {
    struct Opened {
        const Opened* last = nullptr;
        // The listener takes the event's pointer type by const reference, so it can bind the
        // temporary &b.
        void on(const Opened* const& list) { last = list; }
    } a, b;
    ofEvent<const Opened*> e;
    ofAddListener(e, &a, &Opened::on);
    ofNotifyEvent(e, &b); // the address itself is a temporary
    EXPECT_EQ(a.last, &b);
}

// Once removes itself during its own call. after still runs in that same dispatch, and the second
// dispatch calls only after.
TEST(ofEvent, AListenerMayRemoveItself) {
    Trace trace;
    ofEvent<int> e;
    struct Once {
        ofEvent<int>* e;
        Trace* trace;
        void on(int&) {
            trace->push_back("once");
            ofRemoveListener(*e, this, &Once::on);
        }
    } once{&e, &trace};
    Recorder after(trace, "after");
    ofAddListener(e, &once, &Once::on);
    ofAddListener(e, &after, &Recorder::onInt);
    EXPECT_EQ(raise(e, trace), (Trace{"once", "after:1"}));
    EXPECT_EQ(raise(e, trace), (Trace{"after:1"}));
}

TEST(ofEvent, ListenersReceiveTheNotifiedObject) {
    // The listener receives the caller's own v by reference, so its change is visible afterwards:
    // 3 becomes 6.
    struct Doubler {
        void twice(int& v) { v *= 2; }
    } doubler;
    ofEvent<int> e;
    ofAddListener(e, &doubler, &Doubler::twice);
    int v = 3;
    ofNotifyEvent(e, v);
    EXPECT_EQ(v, 6);
}

TEST(ofEvent, ABoolListenerReturningTrueStopsTheDispatch) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a"), b(trace, "b"), c(trace, "c");
    ofAddListener(e, &a, &Recorder::onPass);
    ofAddListener(e, &b, &Recorder::onStop);
    ofAddListener(e, &c, &Recorder::onInt);
    // a returns false so dispatch goes on, b returns true and stops it, and c is never called.
    EXPECT_EQ(raise(e, trace), (Trace{"a?", "b!"}));
}

// A listener that runs an action on the event's first dispatch only.
struct Actor {
    std::function<void()> action;
    Trace* trace = nullptr;
    std::string name;
    void on(int&) {
        if (trace) trace->push_back(name);
        if (action) std::exchange(action, nullptr)();
    }
};

// actor, last and victim all share the default priority. During the first dispatch, late is added
// at 0 and is not called, and victim is removed and skipped. last is moved to the end, so it does
// not run either. The second dispatch then calls late, actor, last.
TEST(ofEvent, ChangesDuringDispatchApplyToLaterDispatches) {
    Trace trace;
    ofEvent<int> e;
    Recorder late(trace, "late"), victim(trace, "victim"), last(trace, "last");
    Actor actor{nullptr, &trace, "actor"};
    actor.action = [&] {
        ofAddListener(e, &late, &Recorder::onInt, 0);   // added meanwhile: waits
        ofRemoveListener(e, &victim, &Recorder::onInt); // removed meanwhile: skipped
        ofAddListener(e, &last, &Recorder::onInt);      // re-added: moves to the end, waits
    };
    ofAddListener(e, &actor, &Actor::on);
    ofAddListener(e, &last, &Recorder::onInt);
    ofAddListener(e, &victim, &Recorder::onInt);
    EXPECT_EQ(raise(e, trace), (Trace{"actor"}));
    EXPECT_EQ(raise(e, trace), (Trace{"late:1", "actor", "last:1"}));
}

// The victim is unregistered and then destroyed mid-dispatch. The expected trace requires that it
// is never called.
TEST(ofEvent, AListenerMayDestroyAnotherListenersOwner) {
    Trace trace;
    ofEvent<int> e;
    auto victim = std::make_unique<Recorder>(trace, "victim");
    Actor actor{[&] {
                    ofRemoveListener(e, victim.get(), &Recorder::onInt);
                    victim.reset();
                },
                &trace, "actor"};
    ofAddListener(e, &actor, &Actor::on);
    ofAddListener(e, victim.get(), &Recorder::onInt);
    EXPECT_EQ(raise(e, trace), (Trace{"actor"}));
}

// notify is called on the event directly. The unique_ptr is reset inside the first listener, so
// the test passes only if notify returns without calling after.
TEST(ofEvent, AListenerMayDestroyTheEventItself) {
    Trace trace;
    auto e = std::make_unique<ofEvent<int>>();
    Recorder after(trace, "after");
    Actor actor{[&] { e.reset(); }, &trace, "actor"};
    ofAddListener(*e, &actor, &Actor::on);
    ofAddListener(*e, &after, &Recorder::onInt);
    int v = 1;
    e->notify(v); // the event dies in the first listener; the second is not called
    EXPECT_EQ(trace, (Trace{"actor"}));
}

// The inner notify on the same thread calls actor again, whose action is already empty. The
// listener a added during dispatch runs in neither dispatch, so the trace is actor, actor.
TEST(ofEvent, NestedNotifyAndChangesOnOneThreadDoNotDeadlock) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a");
    Actor actor{[&] {
                    int inner = 2;
                    ofNotifyEvent(e, inner);
                    ofAddListener(e, &a, &Recorder::onInt);
                },
                &trace, "actor"};
    ofAddListener(e, &actor, &Actor::on);
    EXPECT_EQ(raise(e, trace), (Trace{"actor", "actor"}));
}

// The exception leaves notify, yet the event can still be changed and notified afterwards.
TEST(ofEvent, ExceptionsPropagateAndLeaveTheEventUsable) {
    struct Thrower {
        void on(int&) { throw std::runtime_error("listener"); }
    } thrower;
    ofEvent<int> e;
    ofAddListener(e, &thrower, &Thrower::on);
    int v = 0;
    EXPECT_THROW(e.notify(v), std::runtime_error);
    ofRemoveListener(e, &thrower, &Thrower::on);
    EXPECT_NO_THROW(e.notify(v));
}

TEST(ofEvent, ACopyStartsWithoutListeners) {
    Trace trace;
    ofEvent<int> e;
    Recorder a(trace, "a");
    ofAddListener(e, &a, &Recorder::onInt);
    // The copy starts empty and the original keeps its listener. Each raise below shows this.
    ofEvent<int> copy(e);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(raise(copy, trace), Trace{});
    EXPECT_EQ(raise(e, trace), (Trace{"a:1"}));
}

// The churn thread adds and removes 50 listeners 200 times, 10,000 of each. Meanwhile the main
// thread notifies 2,000 times. fixed is never removed, so every dispatch adds at least 1, and
// after the join only fixed is left.
TEST(ofEvent, ConcurrentNotifyAndRegistrationStayConsistent) {
    struct Counter {
        void on(int& v) { v += 1; }
    };
    ofEvent<int> e;
    Counter fixed;
    ofAddListener(e, &fixed, &Counter::on);
    std::thread churn([&] {
        std::vector<Counter> counters(50);
        for (int round = 0; round < 200; ++round) {
            for (auto& c : counters)
                ofAddListener(e, &c, &Counter::on);
            for (auto& c : counters)
                ofRemoveListener(e, &c, &Counter::on);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        int v = 0;
        e.notify(v);
        ASSERT_GE(v, 1);
    }
    churn.join();
    EXPECT_EQ(e.size(), 1u);
}

} // namespace
