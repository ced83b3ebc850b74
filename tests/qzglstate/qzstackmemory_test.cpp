// The last-in first-out allocator: placement across blocks, block reuse, the owner stack and
// the exact error texts.
#include "qzstackmemory.h"
#include "qzsmalllist.h"

#include <gtest/gtest.h>

#include "error_capture.h"

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts destructor runs across all tests; each test compares it before and after one action, so
// only differences matter.
int destroyed = 0; // objects destroyed so far

// The virtual destructor lets the tests free objects through Object* and have them destroyed, and
// sized by the allocator, by their dynamic type.
struct Object {
    virtual ~Object() { ++destroyed; }
};

// A polymorphic object of exactly `Bytes` bytes.
template <std::size_t Bytes> struct Sized : Object { unsigned char payload[Bytes - sizeof(Object)]; };
// The payload size assumes Object adds only its vtable pointer; this pins the sizes the block
// arithmetic below depends on.
static_assert(sizeof(Sized<16>) == 16 && sizeof(Sized<1016>) == 1016, "test objects' sizes");

// Never allocated, so its size is never registered.
struct NeverAllocated : Object {};

// Reserves room for T and constructs a T there with placement new; the null owner is the default.
template <class T> T* make(qzStackMemory& memory, const void* owner = nullptr) {
    return new (memory.allocate<T>(owner)) T();
}

TEST(StackMemory, PlacesObjectsInsideBlocksAndReusesThem) {
    qzStackMemory memory(0); // 0 gives the default block size
    ASSERT_EQ(memory.block_size(), 1024u);
    ASSERT_EQ(memory.block_count(), 1u);
    // The fresh block is all zero, which later shows that a reused block is not cleared.
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(memory.block_data(0)[i], 0) << i;

    Sized<1016>* big = make<Sized<1016>>(memory);
    EXPECT_EQ(static_cast<void*>(big), memory.block_data(0));
    EXPECT_EQ(memory.top(), 1016u);

    // Ending exactly at the block's end is not allowed: the object opens block 1.
    Sized<16>* small = make<Sized<16>>(memory);
    // 1016 + 16 is more than 1024, so the object goes to block 1's start.
    EXPECT_EQ(static_cast<void*>(small), memory.block_data(1));
    EXPECT_EQ(memory.block_count(), 2u);
    // Top counts whole blocks: block 1 starts at 1024, so top is 1024 + 16, with block 0's 8
    // unused bytes included.
    EXPECT_EQ(memory.top(), 1040u);
    EXPECT_EQ(memory.used_bytes(0), 1016u);
    EXPECT_EQ(memory.used_bytes(1), 16u);
    // Marks the payload so the later allocation can be shown to get these bytes back.
    std::memset(small->payload, 0xAB, sizeof small->payload);

    memory.deallocate(static_cast<Object*>(small), nullptr);
    // Freeing block 1's only object leaves top at block 1's start, 1024, not at block 0's used end
    // of 1016.
    EXPECT_EQ(memory.top(), 1024u);
    EXPECT_EQ(memory.used_bytes(1), 0u);
    memory.deallocate(static_cast<Object*>(big), nullptr); // steps back to block 0's used end
    EXPECT_EQ(memory.top(), 0u);
    // 1016 bytes freed from 1016 brings top to 0.
    EXPECT_EQ(memory.used_bytes(0), 0u);

    // Going deep again reuses block 1 with the bytes its earlier object left.
    make<Sized<1016>>(memory);
    // Allocated but not constructed, so the bytes read below are the ones the freed object left.
    void* again = memory.allocate<Sized<16>>(nullptr);
    EXPECT_EQ(again, memory.block_data(1));
    EXPECT_EQ(memory.block_count(), 2u);
    // Offset sizeof(Object) is the payload's first byte, still 0xAB.
    EXPECT_EQ(static_cast<unsigned char*>(again)[sizeof(Object)], 0xAB);
}

TEST(StackMemory, SizesObjectsByTheirDynamicType) {
    qzStackMemory memory;
    make<Sized<16>>(memory);
    Sized<40>* newest = make<Sized<40>>(memory);
    const int before = destroyed;
    memory.deallocate(static_cast<Object*>(newest), nullptr); // freed through its base
    // Freeing through Object* destroys the object exactly once.
    EXPECT_EQ(destroyed, before + 1);
    EXPECT_EQ(qzStackMemory::type_sizes().at(&typeid(Sized<40>)), 40);
    // Top goes from 16 + 40 = 56 back to 16, the size registered for Sized<40>.
    EXPECT_EQ(memory.top(), 16u);
}

TEST(StackMemory, OnlyTheNewestOwnerAllocatesAndFrees) {
    qzStackMemory memory;
    int scope = 0, other = 0;
    // The null owner is the newest one until a scope is pushed.
    Sized<16>* anonymous = make<Sized<16>>(memory); // no scope open: the null owner may
    memory.push_owner(&other);
    // `scope` is pushed last, so only it, not `other` or null, may allocate until it is popped.
    memory.push_owner(&scope);
    Sized<24>* owned = make<Sized<24>>(memory, &scope);
    // 16 + 24 = 40.
    EXPECT_EQ(memory.top(), 40u);

    // A null owner is refused as well once a scope is open.
    EXPECT_EQ(printed_by_failure([&] { memory.allocate<Sized<16>>(nullptr); },
                                 "Can't allocate other owner's memory!!!"),
              error_text("qzstackmemory.h", 65, "Can't allocate other owner's memory!!!"));
    EXPECT_EQ(printed_by_failure([&] { memory.allocate<Sized<16>>(&other); },
                                 "Can't allocate other owner's memory!!!"),
              error_text("qzstackmemory.h", 65, "Can't allocate other owner's memory!!!"));
    const int before = destroyed;
    // A refused free prints its message and leaves the object alive.
    EXPECT_EQ(printed_by_failure([&] { memory.deallocate(static_cast<Object*>(owned), &other); },
                                 "Can't deallocate other owner's object!!!"),
              error_text("qzstackmemory.h", 85, "Can't deallocate other owner's object!!!"));
    EXPECT_EQ(destroyed, before); // not destroyed
    EXPECT_EQ(printed_by_failure([&] { memory.check_last_owner(&other); },
                                 "The last pushed owner must be popped first!!!"),
              error_text("qzstackmemory.h", 129, "The last pushed owner must be popped first!!!"));
    // The refusals changed neither top nor the stack: 3 owners, the null one and the two pushed.
    EXPECT_EQ(memory.top(), 40u);
    EXPECT_EQ(memory.owner_count(), 3u);

    memory.check_last_owner(&scope);
    memory.deallocate(static_cast<Object*>(owned), nullptr); // anonymous frees skip the check
    // Owners are popped in reverse order of their pushes; after both, null is the last owner
    // again.
    memory.pop_owner();
    memory.check_last_owner(&other);
    memory.pop_owner();
    memory.check_last_owner(nullptr);
    memory.deallocate(static_cast<Object*>(anonymous), nullptr);
    EXPECT_EQ(memory.top(), 0u);
}

// Failures that only raise: nothing printed, the documented state left behind.
TEST(StackMemory, UnprintedFailures) {
    // Aligned to 8 like the allocator's objects, so test objects can be built here without the
    // allocator.
    alignas(8) static unsigned char loose[64]; // an object living outside the allocator
    struct Case {
        const char* name;
        std::function<void(qzStackMemory&)> setup;
        std::function<void(qzStackMemory&)> action;
        const char* message;
        // Top expected after the action, which shows what a refusal left.
        std::uint64_t top_after;
        int destroyed_by_action;
    };
    const Case cases[] = {
        {"object exactly one block long", [](qzStackMemory&) {},
         [](qzStackMemory& m) { m.allocate<Sized<1024>>(nullptr); }, "obj_size > _block_size", 0, 0},
        {"object longer than a block", [](qzStackMemory& m) { make<Sized<16>>(m); },
         [](qzStackMemory& m) { m.allocate<Sized<1032>>(nullptr); }, "obj_size > _block_size", 16, 0},
        {"free with nothing allocated", [](qzStackMemory&) {},
         [](qzStackMemory& m) { m.deallocate(static_cast<Object*>(new (loose) Sized<16>()), nullptr); },
         "Can't be deallocated!!!", 0, 1},
        {"free of more than the top block holds", [](qzStackMemory& m) { make<Sized<16>>(m); },
         [](qzStackMemory& m) { m.deallocate(static_cast<Object*>(new (loose) Sized<48>()), nullptr); },
         "Can't be deallocated!!!", 16, 1},
    };
    // The loose objects were never allocated, so their sizes are registered here; an unknown type
    // would throw instead.
    qzStackMemory::register_size<Sized<16>>();
    qzStackMemory::register_size<Sized<48>>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qzStackMemory memory;
        c.setup(memory);
        const int before = destroyed;
        // An empty result means the failure printed nothing.
        EXPECT_EQ(printed_by_failure([&] { c.action(memory); }, c.message), "");
        EXPECT_EQ(memory.top(), c.top_after);
        EXPECT_EQ(destroyed - before, c.destroyed_by_action);
    }
    // The size is registered before the block check refuses the object.
    EXPECT_EQ(qzStackMemory::type_sizes().at(&typeid(Sized<1024>)), 1024);
}

TEST(StackMemory, FreeingAnUnknownTypeChangesNothing) {
    qzStackMemory memory;
    make<Sized<16>>(memory);
    NeverAllocated alive;
    const int before = destroyed;
    // An unregistered type throws out_of_range before destruction and before top changes.
    EXPECT_THROW(memory.deallocate(static_cast<Object*>(&alive), nullptr), std::out_of_range);
    EXPECT_EQ(destroyed, before);
    EXPECT_EQ(memory.top(), 16u);
}

TEST(StackMemory, ProcessInstanceStartsWithTheAnonymousOwner) {
    qzStackMemory& memory = qzStackMemory::instance();
    EXPECT_EQ(&memory, &qzStackMemory::instance());
    EXPECT_EQ(memory.block_size(), 1024u);
    EXPECT_EQ(memory.owner_count(), 1u);
    // The process-wide instance starts with only the null owner on its stack.
    EXPECT_TRUE(memory.is_last_owner(nullptr));
}

} // namespace

namespace {

TEST(SmallList, KeepsOrderPastItsInlineRoom) {
    qzSmallList<int, 4> list;
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i) {
        // `at` ranges from 0 to size, so inserts also land at the front and the end, and the list
        // grows to 80 items, far past its inline room of 4.
        const std::size_t at = static_cast<std::size_t>(i * 7) % (list.size() + 1);
        list.insert(at, i);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), i);
        list.push_back(-i);
        expected.push_back(-i);
    }
    // Popping down to 3, below the inline room, then pushing again checks that order survives
    // shrinking.
    while (list.size() > 3) {
        list.pop_back();
        expected.pop_back();
    }
    list.push_back(99);
    expected.push_back(99);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), expected);
    EXPECT_EQ(list.back(), 99);
}

} // namespace
