// Parameter sharing, change notification, the silent nested set, text forms, groups.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "ofColor.h"
#include "ofParameter.h"
#include "ofParameterGroup.h"
#include "ofRectangle.h"
#include "ofVec2f.h"
#include "ofVec3f.h"
#include "ofVec4f.h"

namespace {

// Records every value the change event hands out.
template <class T> struct Seen {
    // Appends a copy of each value passed to the listener, in order of notification.
    void on(T& v) { values.push_back(v); }
    std::vector<T> values;
};

// A set to the current value still notifies. The forms that also set the name, or the name with
// min and max, notify once each and update the range. After the listener is removed, nothing more
// is recorded.
TEST(ofParameter, EverySetNotifiesAlsoWhenUnchanged) {
    ofParameter<int> p("count", 3);
    Seen<int> seen;
    ofAddListener(p, &seen, &Seen<int>::on);
    p.set(3);
    p = 3;
    p.set("count", 4);
    p.set("count", 5, 0, 10);
    EXPECT_EQ(seen.values, (std::vector<int>{3, 3, 4, 5}));
    EXPECT_EQ(p.getMin(), 0);
    EXPECT_EQ(p.getMax(), 10);
    ofRemoveListener(p, &seen, &Seen<int>::on);
    p = 6;
    EXPECT_EQ(seen.values.size(), 4u);
}

// A copy shares the value, the listeners, the name, the serialisable flag and the range with the
// original. makeReferenceTo later rebinds only the copy, so the original keeps 0.25.
TEST(ofParameter, CopiesShareValueEventNameAndFlags) {
    ofParameter<float> original("gain", 0.5f, 0.0f, 1.0f);
    ofParameter<float> copy = original;
    Seen<float> seen;
    ofAddListener(copy, &seen, &Seen<float>::on);
    original = 0.25f;
    EXPECT_EQ(copy.get(), 0.25f);
    EXPECT_EQ(seen.values, (std::vector<float>{0.25f}));
    copy.setName("level");
    copy.setSerializable(false);
    copy.setMax(2.0f);
    EXPECT_EQ(original.getName(), "level");
    EXPECT_FALSE(original.isSerializable());
    EXPECT_EQ(original.getMax(), 2.0f);

    ofParameter<float> other("other", 9.0f);
    copy.makeReferenceTo(other);
    EXPECT_EQ(copy.get(), 9.0f);
    EXPECT_EQ(original.get(), 0.25f);
}

// A toggle that switches itself off from inside its own listener.
struct SelfResetting {
    ofParameter<bool> toggle{"Add", false};
    int calls = 0;
    // Assigning false from inside its own notification stores the value without a second call.
    // Because v refers to the stored value, stored ends up false.
    void on(bool& v) {
        ++calls;
        if (v) toggle = false;
        stored = v;
    }
    bool stored = true;
};

TEST(ofParameter, SetInsideItsOwnEventStoresSilently) {
    SelfResetting s;
    ofAddListener(s.toggle, &s, &SelfResetting::on);
    s.toggle = true;
    EXPECT_EQ(s.calls, 1);
    EXPECT_FALSE(s.toggle.get());
    EXPECT_FALSE(s.stored); // the listener's reference is the stored value
    // Once dispatch has finished, the in-dispatch flag is cleared again, so this set notifies.
    s.toggle = true;        // the flag is down again: the next set notifies
    EXPECT_EQ(s.calls, 2);
}

// If the flag stayed raised after the first throw, the second assignment would be silent and calls
// would stay at 1.
TEST(ofParameter, AThrowingListenerDoesNotSilenceTheParameter) {
    struct Thrower {
        int calls = 0;
        void on(int&) {
            ++calls;
            throw std::runtime_error("listener");
        }
    } thrower;
    ofParameter<int> p;
    ofAddListener(p, &thrower, &Thrower::on);
    EXPECT_THROW(p = 1, std::runtime_error);
    EXPECT_THROW(p = 2, std::runtime_error);
    EXPECT_EQ(thrower.calls, 2);
}

// Killer deletes the only owner during dispatch. After still runs, which makes 2 calls, so the
// shared value object lives until the dispatch ends.
TEST(ofParameter, AListenerMayDestroyTheParameterItWasCalledFor) {
    struct Owner {
        ofParameter<int> value{"value", 0};
    };
    struct Killer {
        Owner* owner;
        int* calls;
        void on(int&) {
            ++*calls;
            delete owner; // the only handle goes while its event runs
        }
    };
    int calls = 0;
    auto* owner = new Owner;
    Killer killer{owner, &calls};
    struct After {
        int* calls;
        void on(int&) { ++*calls; }
    } after{&calls};
    ofAddListener(owner->value, &killer, &Killer::on);
    ofAddListener(owner->value, &after, &After::on);
    owner->value = 1;
    EXPECT_EQ(calls, 2); // the value object outlives the dispatch
}

// The silent rule covers only the parameter being dispatched. b, assigned from a's listener,
// notifies with 4 × 10 = 40.
TEST(ofParameter, SetsOnOtherParametersInsideAListenerNotify) {
    ofParameter<int> a, b;
    Seen<int> seenB;
    ofAddListener(b, &seenB, &Seen<int>::on);
    struct Forward {
        ofParameter<int>* target;
        void on(int& v) { *target = v * 10; }
    } forward{&b};
    ofAddListener(a, &forward, &Forward::on);
    a = 4;
    EXPECT_EQ(seenB.values, (std::vector<int>{40}));
}

// A value whose assignment keeps a tag of the target: stands for values that
// resolve the source against data of their own when assigned.
struct Tagged {
    int value = 0;
    std::string tag;
    Tagged() = default;
    Tagged(int v) : value(v) {}
    Tagged(const Tagged&) = default;
    // Copies the value but keeps an existing tag, and takes the source's tag only when its own is
    // empty.
    Tagged& operator=(const Tagged& other) {
        value = other.value;
        if (tag.empty()) tag = other.tag;
        return *this;
    }
};

// The parameter stores through Tagged's operator=, so tag "table" survives. A type with no text
// form gives "" from toString, and fromString leaves the value at 5.
TEST(ofParameter, StoresThroughTheValueTypesAssignment) {
    Tagged initial;
    initial.tag = "table";
    ofParameter<Tagged> p("tagged", initial);
    Tagged bare(5);
    bare.tag = "ignored";
    p = bare;
    EXPECT_EQ(p->value, 5);
    EXPECT_EQ(p->tag, "table");
    EXPECT_EQ(p.toString(), ""); // no text form: empty, and fromString does nothing
    p.fromString("7");
    EXPECT_EQ(p->value, 5);
}

// The sender passed to the listener is the address of the handle that was assigned (copy), not the
// handle the listener was added to.
TEST(ofParameter, SenderIsTheHandleThatWasSet) {
    struct Sender {
        const void* last = nullptr;
        void on(const void* s, int&) { last = s; }
    } sender;
    ofParameter<int> p;
    ofParameter<int> copy = p;
    ofAddListener(p, &sender, &Sender::on);
    copy = 1;
    EXPECT_EQ(sender.last, &copy);
}

// The text form of a parameter of T read back into another parameter of T.
template <class T> void expectRoundTrip(const T& value, const std::string& expectedText) {
    SCOPED_TRACE(typeid(T).name());
    ofParameter<T> written("p", value);
    EXPECT_EQ(written.toString(), expectedText);
    ofParameter<T> read;
    read.fromString(written.toString());
    EXPECT_TRUE(read.get() == value) << read.toString();
}

// Compound values print as their components separated by ", ". Floats print in short form, as
// 0.125 and -2, and strings keep inner double spaces.
TEST(ofParameter, TextFormRoundTripsForEveryValueType) {
    expectRoundTrip(true, "1");
    expectRoundTrip(-42, "-42");
    expectRoundTrip(0.125f, "0.125");
    expectRoundTrip(1280.5, "1280.5");
    expectRoundTrip(std::string("split quad  horizontally"), "split quad  horizontally");
    expectRoundTrip(ofVec2f(1.5f, -2.0f), "1.5, -2");
    expectRoundTrip(ofVec3f(1.0f, 2.0f, 3.0f), "1, 2, 3");
    expectRoundTrip(ofVec4f(0.5f, 0.0f, -1.0f, 4.0f), "0.5, 0, -1, 4");
    expectRoundTrip(ofRectangle(0.1f, 0.2f, 0.3f, 0.4f), "0.1, 0.2, 0.3, 0.4");
    expectRoundTrip(ofColor(255, 92, 0, 255), "255, 92, 0, 255");
    expectRoundTrip(ofShortColor(65535, 0, 1000, 65535), "65535, 0, 1000, 65535");
    expectRoundTrip(ofFloatColor(1.0f, 0.5f, 0.25f, 1.0f), "1, 0.5, 0.25, 1");
}

// fromString goes through set, so each call notifies. Text that is not a number reads as 0 and
// still notifies.
TEST(ofParameter, FromStringIsASet) {
    ofParameter<int> i("i", 0);
    Seen<int> seen;
    ofAddListener(i, &seen, &Seen<int>::on);
    i.fromString("42");
    i.fromString("no number"); // reads as 0
    EXPECT_EQ(seen.values, (std::vector<int>{42, 0}));
}

// type() is the run-time name of the concrete parameter class, even through an ofAbstractParameter
// reference. So ofColor and ofShortColor parameters differ.
TEST(ofParameter, TypeIsTheRunTimeNameOfTheParameterClass) {
    EXPECT_EQ(ofParameter<int>().type(), typeid(ofParameter<int>).name());
    EXPECT_EQ(ofParameter<ofFloatColor>().type(), typeid(ofParameter<ofFloatColor>).name());
    EXPECT_NE(ofParameter<ofColor>().type(), ofParameter<ofShortColor>().type());
    EXPECT_EQ(ofParameterGroup().type(), typeid(ofParameterGroup).name());
    const ofAbstractParameter& abstract = ofParameter<ofVec3f>();
    EXPECT_EQ(abstract.type(), typeid(ofParameter<ofVec3f>).name());
}

// A default double is 0, serialisable and has the largest double as its maximum. A vector's
// minimum is its default-constructed value.
TEST(ofParameter, DefaultsAndViews) {
    ofParameter<double> d;
    EXPECT_EQ(d.get(), 0.0);
    EXPECT_TRUE(d.isSerializable());
    EXPECT_EQ(d.getMax(), std::numeric_limits<double>::max());
    ofParameter<ofVec4f> v;
    EXPECT_EQ(v.getMin(), ofVec4f());

    // Every parameter offers a view as its own class over the same value object.
    auto same = d.viewAs(typeid(ofParameter<double>));
    ASSERT_NE(same, nullptr);
    same->cast<double>() = 2.5;
    EXPECT_EQ(d.get(), 2.5);
    // viewAs gives nullptr for any other parameter class, and cast to the wrong value type throws
    // std::bad_cast.
    EXPECT_EQ(d.viewAs(typeid(ofParameter<float>)), nullptr);
    EXPECT_THROW(same->cast<float>(), std::bad_cast);
}

// The constructor adds count and label in order, and add appends sub as index 2. getPosition
// returns -1 for an unknown name, while get throws std::out_of_range for a bad index or name.
TEST(ofParameterGroup, AddsReferencesInOrderAndLooksThemUp) {
    ofParameter<int> count("count", 1);
    ofParameter<std::string> label("label", "x");
    ofParameterGroup sub("sub");
    ofParameterGroup root("root", count, label);
    root.add(sub);
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root.getName(0), "count");
    EXPECT_EQ(root.getName(2), "sub");
    EXPECT_EQ(root.getType(0), count.type());
    EXPECT_EQ(root.getType(2), sub.type());
    EXPECT_EQ(root.getPosition("label"), 1);
    EXPECT_EQ(root.getPosition("missing"), -1);
    EXPECT_THROW(root.get(3), std::out_of_range);
    EXPECT_THROW(root.get("missing"), std::out_of_range);

    root.get<int>("count") = 5; // the group holds the parameter, not a copy of its value
    EXPECT_EQ(count.get(), 5);
    root.get(1).fromString("from text");
    EXPECT_EQ(label.get(), "from text");

    // A group obtained through getGroup shares the list with the one that was added.
    ofParameter<bool> flag("flag", true);
    // The group from getGroup shares its list with sub, so flag shows up in sub.
    root.getGroup(2).add(flag);
    EXPECT_EQ(sub.size(), 1u);
    EXPECT_EQ(root.getGroup("sub").getName(0), "flag");
    testing::internal::CaptureStderr();
    // Asking for a group at a non-group index returns an empty group and logs one error line.
    EXPECT_EQ(root.getGroup(0).size(), 0u); // not a group: an empty one and an error line
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[error] ofParameterGroup: getGroup(): parameter 0 of \"root\" is not a group\n");
}

// Copies share the list and the name, so clear or setName through any copy affects all of them.
TEST(ofParameterGroup, CopiesShareTheListSoClearEmptiesEveryCopy) {
    ofParameter<int> a("a", 1);
    ofParameterGroup model("model");
    model.add(a);
    ofParameterGroup widgetView = model;
    widgetView.clear();
    EXPECT_EQ(model.size(), 0u);
    widgetView.add(a);
    widgetView.setName("renamed");
    EXPECT_EQ(model.size(), 1u);
    EXPECT_EQ(model.getName(), "renamed");

    ofParameterGroup outer("outer");
    ofParameterGroup inner("inner");
    outer.add(inner);
    inner.add(model);
    // widgetView shares model's list, and outer and inner both contain model, so adding any of
    // them would make model contain itself. Each add is refused with a message, and model stays at
    // size 1.
    for (ofParameterGroup* loop : {&widgetView, &outer, &inner}) { // each would close a loop
        testing::internal::CaptureStderr();
        model.add(*loop);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("the tree would loop"), std::string::npos);
    }
    EXPECT_EQ(model.size(), 1u);
    // outer already holds model through inner. Adding model again directly is allowed because it
    // creates no cycle.
    outer.add(model); // a group may appear twice in a tree without a loop
    EXPECT_EQ(outer.size(), 2u);
}

// Each member becomes "name=value" on its own line. A nested group gives its name, then its
// members indented two spaces. Members marked not serialisable are skipped.
TEST(ofParameterGroup, TextListsSerialisableMembers) {
    ofParameter<int> a("a", 1);
    ofParameter<int> hidden("hidden", 2);
    hidden.setSerializable(false);
    ofParameter<float> b("b", 0.5f);
    ofParameterGroup sub("sub", b);
    ofParameterGroup root("root", a, hidden, sub);
    EXPECT_EQ(root.toString(), "a=1\nsub\n  b=0.5\n");
}

} // namespace
