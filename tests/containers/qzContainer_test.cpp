// The container tree without GL: tree operations and their events, geometry, hit testing and
// target search, and full containers following their parent.
#include "qzContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include "event_log.h"
#include "qzFullContainer.h"

namespace {

// Names of the children of `c`, in order, checking that every index equals its position and
// every parent link names `c`.
std::string order(qzContainer& c, const std::map<const qzContainer*, std::string>& names) {
    std::string text;
    int position = 0;
    for (qzContainer* child : c.getChildren()) {
        text += names.at(child);
        if (child->getIndex() != position++) text += "(bad index)";
        if (child->getParent() != &c) text += "(bad parent)";
    }
    return text;
}

// A parent, three children to be and another parent.
struct Family {
    std::string order(qzContainer& c) { return ::order(c, names); }

    qzContainer parent, a, b, c, other;
    std::map<const qzContainer*, std::string> names{{&a, "A"}, {&b, "B"}, {&c, "C"}};
    EventLog log;
};

class Tree : public testing::Test, public Family {};

// Runs a list of tree operations on a family: "+A" adds A to the parent, "+A@1" at index 1,
// "O+A" adds A to the other parent, "-A" removes A, "^A" brings A to the front ("^P": the
// parent, a root).
void run(Family& f, const std::string& script) {
    std::istringstream words(script);
    std::string w;
    auto child = [&f](char name) {
        return name == 'A' ? &f.a : name == 'B' ? &f.b : name == 'C' ? &f.c : &f.parent;
    };
    while (words >> w) {
        qzContainer& target = w[0] == 'O' ? f.other : f.parent;
        if (w[0] == 'O') w.erase(0, 1);
        const std::size_t at = w.find('@');
        if (w[0] == '+')
            target.addChild(child(w[1]), at == std::string::npos ? -1 : std::stoi(w.substr(at + 1)));
        if (w[0] == '-') target.removeChild(child(w[1]));
        if (w[0] == '^') child(w[1])->bringToFront();
    }
}

TEST(TreeOperations, KeepIndexAndParent) {
    struct Case {
        const char* name;
        const char* script;
        const char* order;
        const char* other_order = "";
    };
    const Case cases[] = {
        {"appends by default and with -1", "+A +B@-1 +C", "ABC"},
        {"index 0 puts first", "+A +B +C@0", "CAB"},
        {"index at or past the count appends", "+A@5 +B@1 +C@1", "ACB"},
        {"re-adding counts positions after removal", "+A +B +C +A@1", "BAC"},
        {"removing renumbers", "+A +B +C -A", "BC"},
        {"removing a stranger does nothing", "+A -B", "A"},
        {"bringToFront moves to the end", "+A +B +C ^A", "BCA"},
        {"bringToFront of the last changes nothing", "+A +B ^B", "AB"},
        {"bringToFront of an only child, or of a root", "+A ^A ^P", "A"},
        {"adding a child of another container moves it", "O+A O+B +B +C", "BC", "A"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Family t;
        run(t, k.script);
        EXPECT_EQ(t.order(t.parent), k.order);
        EXPECT_EQ(t.order(t.other), k.other_order);
        for (qzContainer* x : {&t.a, &t.b, &t.c}) {
            if (x->getParent() == nullptr) {
                EXPECT_EQ(x->getIndex(), 0) << t.names[x];
            }
        }
        t.parent.removeAll();
        t.other.removeAll();
    }
}

TEST_F(Tree, TreeEventsComeInOrder) {
    EventRecorder ra(a, "A", log), rb(b, "B", log), rc(c, "C", log);
    a.setSize(ofVec2f(4, 3));
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    parent.addChild(&a, 1);
    EXPECT_EQ(log, (EventLog{"A resized 4x3", "A attached", "A resized 4x3", "B attached", "B resized 0x0",
                             "C attached", "C resized 0x0", "A detached", "A attached", "A resized 4x3"}));
    log.clear();
    c.bringToFront();
    parent.removeAll();
    EXPECT_EQ(log, (EventLog{"C detached", "A detached", "B detached"}));
    EXPECT_EQ(a.getPreviousSize(), ofVec2f(4, 3)); // resizing to the same size still stores
}

TEST_F(Tree, DestructionRaisesDestroyedWithItselfAsSender) {
    auto doomed = std::make_unique<qzContainer>();
    EventRecorder recorder(*doomed, "D", log);
    doomed.reset();
    EXPECT_EQ(log, (EventLog{"D destroyed"}));
}

// A container whose transform is something other than a translation.
struct Scaled : qzContainer {
    void scale() { matrix.makeScaleMatrix(3, 3, 3); }
};

TEST(ContainerGeometry, PositionsSizesAndDepths) {
    qzContainer root, mid;
    Scaled leaf;
    root.addChild(&mid);
    mid.addChild(&leaf);
    root.setPosition(1, 2);
    mid.setPosition(10, 20);
    leaf.setPosition(100, 200);
    EXPECT_EQ(leaf.getGlobalPosition(), ofVec2f(111, 222));
    leaf.setSize(ofVec2f(8, 6));
    EXPECT_EQ(leaf.getCenter(), ofVec2f(104, 203));
    EXPECT_EQ(leaf.getWidth(), 8);
    EXPECT_EQ(leaf.getHeight(), 6);
    leaf.scale();
    leaf.setPosition(5, 7); // any earlier transform is replaced by a pure translation
    ofMatrix4x4 expected;
    expected.makeTranslationMatrix(5, 7, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(leaf.getMatrix().getPtr()[i], expected.getPtr()[i]) << i;
    EXPECT_EQ(root.getDepth(), 0u);
    EXPECT_EQ(leaf.getDepth(), 2u);
    EXPECT_EQ(root.getSubtreeDepth(), 3u);
    EXPECT_EQ(leaf.getSubtreeDepth(), 1u);
    mid.removeChild(&leaf);
    root.removeChild(&mid);
}

TEST(ContainerGeometry, HitTestCoversHalfOpenRectangle) {
    qzContainer box;
    box.setSize(ofVec2f(10, 5));
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {{0, 0, true},  {9.9f, 4.9f, true}, {10, 2, false},
                          {3, 5, false}, {-0.1f, 2, false},  {3, -0.1f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(box.hitTest(ofVec2f(c.x, c.y)), c.hit) << c.x << ", " << c.y;
    box.setSize(ofVec2f(0, 0));
    EXPECT_FALSE(box.hitTest(ofVec2f(0, 0)));
}

class Scene : public testing::Test {
protected:
    // root 100x100; under (10, 10) 50x50: `low`; `high` over it at (30, 30) 50x50 with a
    // child `inner` at (5, 5) 10x10; `cover`, hidden, over everything.
    void SetUp() override {
        root.setSize(ofVec2f(100, 100));
        for (auto [c, x, y, w] : {std::tuple{&low, 10.f, 10.f, 50.f},
                                  {&high, 30.f, 30.f, 50.f},
                                  {&inner, 5.f, 5.f, 10.f},
                                  {&cover, 0.f, 0.f, 100.f}}) {
            c->setPosition(x, y);
            c->setSize(ofVec2f(w, w));
        }
        root.addChild(&low);
        root.addChild(&high);
        high.addChild(&inner);
        root.addChild(&cover);
        cover.setVisible(false);
    }
    void TearDown() override {
        high.removeAll();
        root.removeAll();
    }
    qzContainer root, low, high, inner, cover;
};

TEST_F(Scene, FindTargetReturnsTheDeepestVisible) {
    struct Case {
        float x, y;
        qzContainer* expected;
    };
    const Case cases[] = {
        {15, 15, &low},   // only low
        {50, 50, &high},  // overlap: the later sibling wins; the hidden cover lets it through
        {36, 36, &inner}, // nested, in high's coordinates (6, 6) -> inner's (1, 1)
        {90, 5, &root},   // no child hit
    };
    for (const Case& c : cases)
        EXPECT_EQ(root.findTarget(ofVec2f(c.x, c.y)), c.expected) << c.x;
    high.setVisible(false); // hit but hidden: the search goes on below
    EXPECT_EQ(root.findTarget(ofVec2f(50, 50)), &low);
    root.setVisible(false);
    EXPECT_EQ(root.findTarget(ofVec2f(15, 15)), nullptr);
}

TEST_F(Scene, ContainsSelfAndDescendantsOnly) {
    EXPECT_TRUE(root.contains(&root));
    EXPECT_TRUE(root.contains(&inner));
    EXPECT_TRUE(root.contains(&high));
    EXPECT_TRUE(high.contains(&inner));
    EXPECT_FALSE(inner.contains(&high));
    EXPECT_FALSE(high.contains(&low));
    EXPECT_FALSE(high.contains(&root));
    EXPECT_FALSE(root.contains(nullptr));
}

// A root that answers layer requests itself.
struct LayerRoot : qzContainer {
    ofFbo* getLayer(std::size_t depth) override {
        asked = depth;
        return reinterpret_cast<ofFbo*>(this);
    }
    std::size_t asked = 0;
};

TEST(ContainerLayer, ForwardsToTheRoot) {
    LayerRoot root;
    qzContainer mid, leaf, lone;
    root.addChild(&mid);
    mid.addChild(&leaf);
    EXPECT_EQ(leaf.getLayer(7), reinterpret_cast<ofFbo*>(&root));
    EXPECT_EQ(root.asked, 7u);
    EXPECT_EQ(lone.getLayer(0), nullptr);
    mid.removeAll();
    root.removeAll();
}

TEST(FullContainer, FollowsItsParentWhileAttached) {
    EventLog log;
    qzContainer parent;
    qzFullContainer outer, inner;
    EventRecorder ro(outer, "outer", log), ri(inner, "inner", log);
    outer.setPosition(50, 50);
    EXPECT_EQ(outer.getPosition(), ofVec2f(0, 0));
    EXPECT_EQ(outer.getSize(), ofVec2f(0, 0)); // never attached nor sized

    parent.setSize(ofVec2f(640, 480));
    parent.addChild(&outer);
    outer.addChild(&inner);
    EXPECT_EQ(log, (EventLog{"outer attached", "outer resized 640x480", "inner attached",
                             "inner resized 640x480"}));
    log.clear();
    parent.setSize(ofVec2f(800, 600));
    EXPECT_EQ(log, (EventLog{"outer resized 800x600", "inner resized 800x600"}));
    EXPECT_EQ(inner.getSize(), ofVec2f(800, 600));

    outer.setSize(ofVec2f(1, 1)); // stored, but the parent's size is what counts
    EXPECT_EQ(outer.getSize(), ofVec2f(800, 600));
    outer.setSize(ofVec2f(800, 600));

    parent.addChild(&outer); // again: still one listener on the parent's resized
    EXPECT_EQ(parent.resized.size(), 1u);

    parent.removeChild(&outer);
    log.clear();
    parent.setSize(ofVec2f(320, 240));
    EXPECT_EQ(log, EventLog{});
    EXPECT_EQ(outer.getSize(), ofVec2f(800, 600));
    EXPECT_EQ(parent.resized.size(), 0u);
    outer.removeAll();
}

TEST(FullContainer, DestructionWhileAttachedLeavesNoListener) {
    qzContainer parent;
    auto full = std::make_unique<qzFullContainer>();
    parent.addChild(full.get());
    EXPECT_EQ(parent.resized.size(), 1u);
    full.reset();
    EXPECT_EQ(parent.resized.size(), 0u);
    parent.getChildren().clear(); // the destructor leaves the parent's list to its owner
}

} // namespace
