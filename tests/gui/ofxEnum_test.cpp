/*
 * Unit tests pin down how enum values behave. An ofxEnumBase holds a name pointer, a number, a
 * pointer to a name table and its count, and ofxEnum<T> fills these from an ofxEnumTable
 * specialization. The first group tests the value on its own: construction, name and index
 * lookups, assignment that resolves a bare name against the target's table, stream reading and
 * writing, and pooled names. The second group tests ofParameter use: a typed parameter, the
 * ofxEnumBase view that viewAs gives, which shares value, name and listeners with the typed one,
 * and a parameter that holds ofxEnumBase directly.
 */
#include "ofxEnum.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Two enum types for the tests: one numbered by index, one with a values table.
enum Fruit { APPLE, PEAR, PLUM };
// UNLISTED is a real enumerator that the Level table below leaves out, so the tests can convert a
// number that has no entry.
enum Level { LOW = 10, HIGH = 20, UNLISTED = 15 };

// With values null, an enumerator's number is its index in names, so PEAR is entry 1 with number
// 1.
template <> struct ofxEnumTable<Fruit> {
    static constexpr const char* names[] = {"APPLE", "PEAR", "PLUM"};
    static constexpr const int* values = nullptr;
    static constexpr std::size_t count = 3;
};
// With a values table, names[i] pairs with values[i], so HIGH is entry 1 with number 20. The tests
// expect a lookup of 15 to give none.
template <> struct ofxEnumTable<Level> {
    static constexpr const char* names[] = {"LOW", "HIGH"};
    static constexpr int values[] = {10, 20};
    static constexpr std::size_t count = 2;
};

namespace {

// An empty or unresolved value has a null name, which prints as <null> here so that EXPECT_EQ
// compares strings and never a null pointer.
std::string nameOf(const ofxEnumBase& e) {
    return e.name ? e.name : "<null>";
}

// The observable state of a value: name, number, which table, count.
struct Shape {
    std::string name;
    int value;
    // Compared by pointer, so a match means the value refers to the table's own array and not to
    // an equal copy.
    const char* const* names;
    std::size_t count;
};

// Each field gets its own EXPECT, so a failure names the one field that differs.
void expectShape(const ofxEnumBase& e, const Shape& s) {
    EXPECT_EQ(nameOf(e), s.name);
    EXPECT_EQ(e.value, s.value);
    EXPECT_EQ(e.names, s.names);
    EXPECT_EQ(e.count, s.count);
}

// Returns the specialization's names array, which Shape expectations compare against to tell which
// table a value holds.
const char* const* fruitTable() {
    return ofxEnumTable<Fruit>::names;
}
const char* const* levelTable() {
    return ofxEnumTable<Level>::names;
}

// Goes through the value's operator<<. The tests expect (Null) for a value without a name.
std::string written(const ofxEnumBase& e) {
    std::ostringstream out;
    out << e;
    return out.str();
}

} // namespace

TEST(EnumValue, EmptyValueAndEnumeratorConstants) {
    const ofxEnumBase empty;
    // An empty value has no name, number -1, no table and count 0. Lookups on it give null or -1
    // and read no table.
    expectShape(empty, {"<null>", -1, nullptr, 0});
    EXPECT_TRUE(empty.getNames().empty());
    EXPECT_EQ(empty.getName(0), nullptr);
    EXPECT_EQ(empty.indexOf("APPLE"), -1);
    EXPECT_EQ(written(empty), "(Null)");

    // The implicit conversion from the enumerator takes the names from ofxEnumTable<Fruit> and the
    // number 1 from PEAR's index.
    const ofxEnum<Fruit> pear = PEAR;
    expectShape(pear, {"PEAR", 1, fruitTable(), 3});
    EXPECT_EQ(pear.name, fruitTable()[1]); // the table entry itself, not a copy
    EXPECT_EQ(pear.values, nullptr);
    EXPECT_EQ(pear.getNames(), (std::vector<std::string>{"APPLE", "PEAR", "PLUM"}));

    // HIGH resolves through the values table: the name is the one paired with 20.
    const ofxEnum<Level> high = HIGH;
    expectShape(high, {"HIGH", 20, levelTable(), 2});
    // An enumerator the values table does not list is none.
    expectShape(ofxEnum<Level>(UNLISTED), {"<null>", -1, levelTable(), 2});
}

// getName takes any int. Indexes outside 0..count-1, negative or far past the end, must give null.
TEST(EnumValue, NameLookupIsExactAndBounded) {
    const ofxEnum<Fruit> e = APPLE;
    const struct {
        int index;
        const char* name; // null: no name
    } names[] = {{-1, nullptr}, {0, "APPLE"}, {2, "PLUM"}, {3, nullptr}, {1000, nullptr}, {-7, nullptr}};
    for (const auto& c : names) {
        SCOPED_TRACE(c.index);
        if (c.name == nullptr)
            EXPECT_EQ(e.getName(c.index), nullptr);
        else
            EXPECT_STREQ(e.getName(c.index), c.name);
    }
    const struct {
        std::string text;
        int index;
    } lookups[] = {{"PLUM", 2},   {"plum", -1}, {"PLU", -1},
                   {"PLUMS", -1}, {"", -1},     {std::string("PEAR\0X", 6), -1},
                   {" PEAR", -1}};
    // indexOf must compare whole strings with case. A prefix, an extension, a leading space and an
    // embedded NUL all give -1. The 6-length string keeps the NUL and the X, so a C-string compare
    // would match PEAR.
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(e.indexOf(c.text), c.index);
    }
}

// A bare source (no table) is resolved by name in the target's table, which is kept. A tabled
// source brings its own table. An empty source clears name, number and table.
TEST(EnumValue, AssignmentResolvesBareNamesAgainstTheTargetTable) {
    // A bare value: a pooled name, number -1 and no table.
    const ofxEnumBase bare("PLUM");
    const struct {
        const char* label;
        ofxEnumBase target;
        ofxEnumBase source;
        Shape expected;
    } cases[] = {
        {"bare onto empty is copied", ofxEnumBase(), bare, {"PLUM", -1, nullptr, 0}},
        {"bare onto bare is copied", ofxEnumBase("PEAR"), bare, {"PLUM", -1, nullptr, 0}},
        {"enumerator gives a bare value its table",
         ofxEnumBase("x"),
         ofxEnum<Fruit>(PEAR),
         {"PEAR", 1, fruitTable(), 3}},
        {"bare resolves by name", ofxEnum<Fruit>(APPLE), bare, {"PLUM", 2, fruitTable(), 3}},
        {"case matters", ofxEnum<Fruit>(APPLE), ofxEnumBase("plum"), {"<null>", -1, fruitTable(), 3}},
        {"through the values table", ofxEnum<Level>(LOW), ofxEnumBase("HIGH"), {"HIGH", 20, levelTable(), 2}},
        // A missing name must not read the values table at index -1.
        {"missing name with values table",
         ofxEnum<Level>(HIGH),
         ofxEnumBase("MEDIUM"),
         {"<null>", -1, levelTable(), 2}},
        {"empty source empties and drops the table",
         ofxEnum<Fruit>(PLUM),
         ofxEnumBase(),
         {"<null>", -1, nullptr, 0}},
        {"tabled source replaces the table",
         ofxEnum<Level>(LOW),
         ofxEnum<Fruit>(PEAR),
         {"PEAR", 1, fruitTable(), 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A copy of the case's target is assigned to, so the case row stays as it was for the
        // typed run below.
        ofxEnumBase target = c.target;
        target = c.source;
        expectShape(target, c.expected);
        // The typed value's assignment behaves the same.
        ofxEnum<Fruit> typed(c.target);
        // typed was built from c.target, yet it must end in the same Shape, Level's table
        // included, so the typed assignment does not force Fruit's table.
        typed = c.source;
        expectShape(typed, c.expected);
    }
}

// After an unknown name the value keeps Fruit's table, so a later known name still resolves.
TEST(EnumValue, TableSurvivesAMissingName) {
    ofxEnum<Fruit> e = PEAR;
    e = ofxEnumBase("KIWI");
    expectShape(e, {"<null>", -1, fruitTable(), 3});
    EXPECT_EQ(written(e), "(Null)");
    e = ofxEnumBase("APPLE");
    expectShape(e, {"APPLE", 0, fruitTable(), 3});
}

// operator>> reads one whitespace-delimited token. With a table, the token is resolved like an
// assigned bare name. Without one, only the name is replaced and the number stays as it was.
TEST(EnumValue, ReadingTakesOneToken) {
    // Built with an explicit name, number 7, null names, null values and count 0, a form the
    // enumerator conversions never give.
    const ofxEnumBase tableless("old", 7, nullptr, nullptr, 0);
    const struct {
        const char* label;
        ofxEnumBase target;
        std::string text;
        Shape expected;
    } cases[] = {
        {"first token only", ofxEnum<Fruit>(APPLE), "PLUM PEAR", {"PLUM", 2, fruitTable(), 3}},
        {"leading white space skipped", ofxEnum<Fruit>(APPLE), " \t\nPEAR\n", {"PEAR", 1, fruitTable(), 3}},
        {"(Null) is no name of the table", ofxEnum<Fruit>(APPLE), "(Null)", {"<null>", -1, fruitTable(), 3}},
        {"no token gives none", ofxEnum<Fruit>(PEAR), "   ", {"<null>", -1, fruitTable(), 3}},
        {"tableless: only the name changes", tableless, "PLUM", {"PLUM", 7, nullptr, 0}},
        {"tableless, no token: empty name", tableless, "", {"", 7, nullptr, 0}},
    };
    // Each case reads from a new stream into a new copy of its target.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ofxEnumBase target = c.target;
        std::istringstream in(c.text);
        in >> target;
        expectShape(target, c.expected);
    }
}

// ofFromString gives a bare value even for ofxEnum<Fruit>, since reading has no table to resolve
// against. The name comes from the first token only.
TEST(EnumValue, TextConversionsAndNamePool) {
    EXPECT_EQ(ofToString(ofxEnumBase()), "(Null)");
    EXPECT_EQ(ofToString(ofxEnum<Fruit>(PLUM)), "PLUM");
    EXPECT_EQ(ofToString(ofxEnum<Level>(UNLISTED)), "(Null)");

    const ofxEnumBase read = ofFromString<ofxEnumBase>("PEAR and more");
    expectShape(read, {"PEAR", -1, nullptr, 0});
    const ofxEnum<Fruit> typedRead = ofFromString<ofxEnum<Fruit>>("PLUM");
    expectShape(typedRead, {"PLUM", -1, nullptr, 0}); // bare until assigned to a tabled value
    // Empty text gives an empty pooled name, not the null that a failed lookup gives.
    const ofxEnumBase none = ofFromString<ofxEnumBase>("");
    ASSERT_NE(none.name, nullptr);
    EXPECT_STREQ(none.name, "");

    // Same text, same pooled pointer; the pool copies, so the source string may go.
    std::string text = "SHARED";
    // The name is interned from text, so changing text afterwards must leave a.name as it was.
    const ofxEnumBase a(text);
    text = "changed";
    // Equal text gives one pointer however the value was made, so names can be compared by
    // address.
    EXPECT_EQ(a.name, ofxEnumBase("SHARED").name);
    EXPECT_EQ(a.name, ofFromString<ofxEnumBase>("SHARED").name);
    EXPECT_EQ(a.name, ofxEnumBase::internName("SHARED"));
    EXPECT_STREQ(a.name, "SHARED");
    EXPECT_NE(a.name, ofxEnumBase::internName("SHARED2"));
}

namespace {

// Records what an enum parameter's listeners receive, in call order.
struct Recorder {
    // Each entry is prefixed with the listener that ran, so the order across listener kinds can be
    // checked.
    std::vector<std::string> calls;
    std::vector<const void*> senders;
    void onBase(ofxEnumBase& e) { calls.push_back("base:" + nameOf(e)); }
    void onBaseWithSender(const void* sender, const ofxEnumBase& e) {
        senders.push_back(sender);
        calls.push_back("sender:" + nameOf(e));
    }
    // Includes the number, to show that the typed event sees the resolved value.
    void onFruit(ofxEnum<Fruit>& e) { calls.push_back("fruit:" + nameOf(e) + ":" + std::to_string(e.value)); }
};

// The base view of a typed parameter, as a widget gets it from an abstract parameter.
ofParameter<ofxEnumBase> viewOf(const ofAbstractParameter& p) {
    // viewAs gives null for a parameter that cannot be seen as ofParameter<ofxEnumBase>. The
    // EXPECT reports that, and an empty parameter is returned so that no null is dereferenced.
    auto view =
        std::dynamic_pointer_cast<ofParameter<ofxEnumBase>>(p.viewAs(typeid(ofParameter<ofxEnumBase>)));
    EXPECT_NE(view, nullptr);
    return view ? *view : ofParameter<ofxEnumBase>();
}

} // namespace

TEST(EnumParameter, TypedSetResolvesAndAlwaysNotifies) {
    ofParameter<ofxEnum<Fruit>> fruit("Fruit", ofxEnum<Fruit>(APPLE));
    Recorder r;
    fruit.addListener(&r, &Recorder::onFruit);
    // The value read is bare, yet the event sees PLUM with number 2, so set assigns into the held
    // value, which resolves against its Fruit table.
    fruit.set(ofFromString<ofxEnum<Fruit>>("PLUM"));
    fruit.set(ofxEnumBase("PLUM")); // unchanged, still an event
    fruit.fromString("pear");       // missing name: none, table kept
    // Three sets give three events. The lowercase name misses and gives <null> with -1.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"fruit:PLUM:2", "fruit:PLUM:2", "fruit:<null>:-1"}));
    // The table survives the miss, so PEAR below still resolves.
    EXPECT_EQ(fruit.get().names, fruitTable());
    EXPECT_EQ(fruit.toString(), "(Null)");
    fruit.fromString("PEAR");
    EXPECT_EQ(fruit.toString(), "PEAR");
}

TEST(EnumParameter, ViewSharesValueEventNameAndListeners) {
    ofParameter<ofxEnum<Fruit>> fruit("Fruit", ofxEnum<Fruit>(APPLE));
    Recorder r;
    fruit.addListener(&r, &Recorder::onFruit); // the model's listener, first
    ofParameter<ofxEnumBase> view = viewOf(fruit);

    // Reading: the same value object, table included.
    EXPECT_EQ(&view.get(), &fruit.get());
    EXPECT_EQ(view.get().names, fruitTable());
    EXPECT_EQ(view.getName(), "Fruit");

    // Listeners through the view sit on the typed event, after those already there.
    view.addListener(&r, &Recorder::onBase);
    ofAddListener(view, &r, &Recorder::onBaseWithSender);
    // One typed listener plus two added through the view: the count on the typed parameter shows
    // that both share one listener list.
    EXPECT_EQ(fruit.getNumListeners(), 3u);

    // Setting through the view stores through the enum assignment and raises the typed event.
    view.set(ofxEnumBase("PLUM"));
    // Calls follow registration order. The typed listener was added before the view existed, so it
    // runs first.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"fruit:PLUM:2", "base:PLUM", "sender:PLUM"}));
    // The sender-form listener gets the view's address, since the set went through the view.
    EXPECT_EQ(r.senders, (std::vector<const void*>{&view}));
    EXPECT_EQ(fruit.get().value, 2);

    // And a set on the typed parameter reaches the view's listeners.
    r.calls.clear();
    fruit.set(ofxEnum<Fruit>(PEAR));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"fruit:PEAR:1", "base:PEAR", "sender:PEAR"}));

    // Re-adding moves a listener to the end; removing through the view leaves the rest.
    r.calls.clear();
    view.addListener(&r, &Recorder::onBase);
    ofRemoveListener(view, &r, &Recorder::onBaseWithSender);
    view.fromString("APPLE");
    // The sender listener is gone, and onBase, added again, runs once and last. The second add
    // kept no duplicate.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"fruit:APPLE:0", "base:APPLE"}));
    EXPECT_EQ(fruit.getNumListeners(), 2u);
    view.removeListener(&r, &Recorder::onBase);
    EXPECT_EQ(fruit.getNumListeners(), 1u);

    // Names, text and type.
    view.setName("Renamed");
    EXPECT_EQ(fruit.getName(), "Renamed");
    EXPECT_EQ(view.toString(), "APPLE");
    // The view reports its own parameter type, not the typed parameter's.
    EXPECT_EQ(view.type(), typeid(ofParameter<ofxEnumBase>).name());
    EXPECT_NE(view.type(), fruit.type());
}

TEST(EnumParameter, ViewOutlivesTheTypedHandleAndSetsSilentlyInsideTheEvent) {
    ofParameter<ofxEnumBase> view;
    struct Reentrant {
        ofParameter<ofxEnumBase>* view = nullptr;
        int calls = 0;
        void onChange(ofxEnumBase&) {
            ++calls;
            view->set(ofxEnumBase("PEAR")); // stored without a new event
        }
    } listener;
    {
        ofParameter<ofxEnum<Fruit>> fruit("Fruit", ofxEnum<Fruit>(APPLE));
        // Assigning the typed parameter gives its base view, which keeps the value and the event
        // alive after fruit's scope ends.
        view = fruit; // the implicit view
        listener.view = &view;
        // A listener added on the typed parameter is still reached by a later set through the
        // view.
        fruit.addListener(&listener, &Reentrant::onChange);
    }
    // The listener's reentrant set stores PEAR without a new event, so calls stays 1. PEAR
    // resolves to 1 through the Fruit table the value still holds.
    view.set(ofxEnumBase("PLUM"));
    EXPECT_EQ(listener.calls, 1);
    EXPECT_STREQ(view.get().name, "PEAR");
    EXPECT_EQ(view.get().value, 1);
}

TEST(EnumParameter, WhichParametersOfferTheView) {
    const ofParameter<ofxEnum<Fruit>> fruit("Fruit", ofxEnum<Fruit>(PLUM));
    const ofParameter<ofxEnum<Level>> level("Level", ofxEnum<Level>(HIGH));
    const ofParameter<ofxEnumBase> own("Own", ofxEnum<Fruit>(PEAR));
    const ofParameter<int> number("Number", 3);
    const ofParameter<std::string> text("Text", "PLUM");
    const std::type_info& base = typeid(ofParameter<ofxEnumBase>);
    // Every ofxEnum<T>, and ofxEnumBase itself, offers the base view. Other types give null, even
    // a string that holds a valid name.
    EXPECT_NE(fruit.viewAs(base), nullptr);
    EXPECT_NE(level.viewAs(base), nullptr);
    EXPECT_NE(own.viewAs(base), nullptr);
    EXPECT_EQ(number.viewAs(base), nullptr);
    EXPECT_EQ(text.viewAs(base), nullptr);
    EXPECT_EQ(viewOf(level).get().value, 20);
    EXPECT_STREQ(viewOf(own).get().name, "PEAR");
    // For a parameter that already holds ofxEnumBase, the view has the same type.
    EXPECT_EQ(viewOf(own).type(), own.type());
}

TEST(EnumParameter, OwnParameterBehavesLikeAKitParameter) {
    ofParameter<ofxEnumBase> p("Own", ofxEnum<Level>(LOW));
    ofParameter<ofxEnumBase> copy = p; // copies share the value object
    Recorder r;
    copy.addListener(&r, &Recorder::onBase);
    // fromString, a set to the unchanged value and operator= each notify. The last gives none for
    // the unknown name and keeps Level's table.
    p.fromString("HIGH");
    p.set(ofxEnumBase("HIGH"));
    p = ofxEnumBase("NOPE");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"base:HIGH", "base:HIGH", "base:<null>"}));
    EXPECT_EQ(copy.get().value, -1);
    EXPECT_EQ(copy.get().names, levelTable());
    EXPECT_EQ(copy.toString(), "(Null)");
    // The listener added through the copy is counted on p, because copies share one event.
    EXPECT_EQ(p.getNumListeners(), 1u);
}
