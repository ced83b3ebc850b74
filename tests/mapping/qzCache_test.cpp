// The one cache idiom every kept output of the mapping layer follows (pass, mesh, output
// buffer), as a table of steps: what it holds after each, and whether its version moved.
#include "qzCache.h"

#include <gtest/gtest.h>

namespace {

// Inputs as the users make them: a version and a value.
struct Inputs {
    std::uint64_t version = 0;
    float size = 0;
    bool operator==(const Inputs& o) const { return version == o.version && size == o.size; }
};

} // namespace

TEST(Cache, RedoesWhenTheInputsDifferAndEachRedoGivesANewVersion) {
    const Inputs a{7, 2}, sameAsA{7, 2}, otherValue{7, 3}, otherVersion{8, 2};
    qzCache<Inputs> cache;
    const struct {
        const char* what;
        void (*step)(qzCache<Inputs>&, const Inputs&);
        Inputs with;
        bool holdsA, holdsOtherValue, moved;
    } cases[] = {
        {"a new cache", [](qzCache<Inputs>&, const Inputs&) {}, a, false, false, false},
        {"made from a", [](qzCache<Inputs>& c, const Inputs& in) { c.made(in); }, a, true, false, true},
        {"made again from equal inputs", [](qzCache<Inputs>& c, const Inputs& in) { c.made(in); }, sameAsA,
         true, false, true},
        {"made from another value", [](qzCache<Inputs>& c, const Inputs& in) { c.made(in); }, otherValue,
         false, true, true},
        {"made from another version", [](qzCache<Inputs>& c, const Inputs& in) { c.made(in); }, otherVersion,
         false, false, true},
        {"made from a again", [](qzCache<Inputs>& c, const Inputs& in) { c.made(in); }, a, true, false, true},
        {"dropped", [](qzCache<Inputs>& c, const Inputs&) { c.drop(); }, a, false, false, true},
        {"dropped again", [](qzCache<Inputs>& c, const Inputs&) { c.drop(); }, a, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = cache.version();
        c.step(cache, c.with);
        EXPECT_EQ(cache.holds(a), c.holdsA);
        EXPECT_EQ(cache.holds(sameAsA), c.holdsA);
        EXPECT_EQ(cache.holds(otherValue), c.holdsOtherValue);
        EXPECT_EQ(cache.version() != before, c.moved);
    }
}

// Versions come from the one process-wide counter: no two caches, old or new, share one, so a
// consumer keyed on an output's version never mistakes another output for it.
TEST(Cache, NoTwoOutputsEverShareAVersion) {
    qzCache<Inputs> first;
    const qzCache<Inputs> built(Inputs{1, 1});
    EXPECT_TRUE(built.holds(Inputs{1, 1}));
    EXPECT_NE(first.version(), built.version());
    const std::uint64_t firstVersion = first.version();
    first.made(Inputs{1, 1});
    qzCache<Inputs> later;
    EXPECT_NE(later.version(), firstVersion);
    EXPECT_NE(later.version(), first.version());
    EXPECT_NE(later.version(), built.version());
    EXPECT_FALSE(later.holds(Inputs{})); // nothing held, not even default inputs
}
