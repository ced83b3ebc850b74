// The set's structure: ownership, activation and deep copies. Textures here are unallocated
// (no GL); a marker width tells the copies apart. GL sharing is in qzTextureSet_gl_test.cpp.
#include "qzTextureSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

ofTexture markedTexture(float marker) {
    ofTexture t;
    t.getTextureData().width = marker;
    return t;
}

float markerOf(const qzHasTexture* wrapper) {
    return wrapper->getTexture().getWidth();
}

} // namespace

TEST(TextureSet, AddWrapsACopyAndActivatesIt) {
    qzTextureSet set;
    EXPECT_EQ(set.size(), 0);
    set.add(markedTexture(3));
    set.add(markedTexture(5));
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(markerOf(set.get(0)), 3);
    EXPECT_EQ(markerOf(set.get(1)), 5);
    EXPECT_NE(set.get(0), set.get(1));

    qzHasTexture* w = set.get(1);
    const qzHasTexture* cw = w;
    EXPECT_EQ(&w->getTexture(), &cw->getTexture());
    w->setUseTexture(false);
    EXPECT_TRUE(w->isUsingTexture());
}

TEST(TextureSet, ClearThenAddHoldsOnlyTheNewWrapper) {
    qzTextureSet set;
    set.add(markedTexture(1));
    set.add(markedTexture(2));
    set.clear();
    EXPECT_EQ(set.size(), 0);
    set.add(markedTexture(7));
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(markerOf(set.get(0)), 7);
}

// An outside wrapper (owned by another set) is offered, repeated entries stay, and neither
// clear nor the destructor deletes it (a sanitizer build turns a wrong delete into a failure).
TEST(TextureSet, OutsideWrapperIsSharedNeverDeleted) {
    qzTextureSet owner;
    owner.add(markedTexture(9));
    qzHasTexture* outside = owner.get(0);
    {
        qzTextureSet set;
        set.add(markedTexture(4));
        set.activate(outside);
        set.activate(set.get(0));
        ASSERT_EQ(set.size(), 3);
        EXPECT_EQ(set.get(1), outside);
        EXPECT_EQ(set.get(2), set.get(0));

        const qzTextureSet copy(set);
        ASSERT_EQ(copy.size(), 3);
        EXPECT_NE(copy.get(0), set.get(0));
        EXPECT_EQ(markerOf(copy.get(0)), 4);
        EXPECT_EQ(copy.get(1), outside);
        EXPECT_EQ(copy.get(2), copy.get(0));

        set.clear();
        EXPECT_EQ(markerOf(outside), 9);
    }
    EXPECT_EQ(markerOf(owner.get(0)), 9);
}

TEST(TextureSet, CopiesAreDeepAndIndependent) {
    qzTextureSet source;
    source.add(markedTexture(1));
    source.add(markedTexture(2));

    qzTextureSet assigned;
    assigned.add(markedTexture(8));
    assigned = source;
    const qzTextureSet constructed(source);
    const qzTextureSet* copies[] = {&assigned, &constructed};
    for (const qzTextureSet* copy : copies) {
        ASSERT_EQ(copy->size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(copy->get(i), source.get(i));
            EXPECT_EQ(markerOf(copy->get(i)), markerOf(source.get(i)));
        }
    }
    source.clear();
    EXPECT_EQ(markerOf(assigned.get(1)), 2);
    EXPECT_EQ(markerOf(constructed.get(1)), 2);
}

TEST(TextureSet, SelfAssignmentKeepsTheContent) {
    qzTextureSet set;
    set.add(markedTexture(6));
    set.activate(set.get(0));
    qzTextureSet& alias = set;
    set = alias;
    ASSERT_EQ(set.size(), 2);
    EXPECT_EQ(markerOf(set.get(0)), 6);
    EXPECT_EQ(set.get(1), set.get(0));
}

// A copy's wrapper sees the content changes of its source's wrapper (they share one GL
// texture), in both directions; a wrapper made anew by add, often where the old one lived, takes
// a version no wrapper has had, so nothing kept from the old texels passes for its own.
TEST(TextureSet, CopiesShareTheContentVersionOfTheirSourceAndNewWrappersNeverRepeatOne) {
    qzTextureSet set;
    set.add(markedTexture(1));
    std::vector<std::uint64_t> seen{set.get(0)->getContentVersion()};
    set.get(0)->contentChanged();
    const qzTextureSet copy(set);
    qzTextureSet assigned;
    assigned = copy;
    EXPECT_EQ(copy.get(0)->getContentVersion(), set.get(0)->getContentVersion());
    seen.push_back(copy.get(0)->getContentVersion());
    set.get(0)->contentChanged();
    assigned.get(0)->contentChanged();
    EXPECT_EQ(set.get(0)->getContentVersion(), assigned.get(0)->getContentVersion());
    EXPECT_EQ(copy.get(0)->getContentVersion(), assigned.get(0)->getContentVersion());
    seen.push_back(copy.get(0)->getContentVersion());

    for (int again = 0; again < 3; ++again) {
        set.clear();
        set.add(markedTexture(1));
        const std::uint64_t fresh = set.get(0)->getContentVersion();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), fresh), 0) << "add " << again;
        seen.push_back(fresh);
    }
    EXPECT_EQ(copy.get(0)->getContentVersion(), seen[2]);
}
