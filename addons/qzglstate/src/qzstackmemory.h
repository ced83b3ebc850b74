#pragma once
// qzStackMemory: the process-wide last-in first-out store of the attributes that GL state
// scopes save. Small objects are placed one after another in fixed-size, zero-filled blocks that
// are kept for reuse, so a frame's scopes never touch the heap once the deepest nesting has been
// reached. Each object's size is known by its dynamic type, so it is freed through its
// polymorphic base. An owner stack ties the store to the nesting of scopes: only the newest owner
// may allocate, only the newest owner or an anonymous (null) caller may free.
//
// Misuse of the owner stack prints "Error:\nFile: %s\n Line: %d\nMessage: %s\n" with this
// header's path and the line of the check, then raises std::runtime_error with the message.
// Users look the printed line up in this file, so those checks stay on their lines (the build
// fails when one moves).

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <vector>

// Prints the addon's error text for a check at `file`:`line`, then raises the message.
[[noreturn]] inline void qz_glstate_fail(const char* file, int line, const char* message) {
    std::printf("Error:\nFile: %s\n Line: %d\nMessage: %s\n", file, line, message);
    std::fflush(stdout);
    throw std::runtime_error(message);
}

// Reports a failed check written on line `expected_line`; refuses to build if it moved.
#define QZ_GLSTATE_FAIL_AT(expected_line, message)                                                           \
    do {                                                                                                     \
        static_assert(__LINE__ == (expected_line), "a reported check moved off its line");                   \
        qz_glstate_fail(__FILE__, __LINE__, message);                                                        \
    } while (false)

class qzStackMemory {
public:
    // One zero-filled block of `block_size` bytes (0 means 1024), top 0, only the null owner.
    explicit qzStackMemory(std::uint64_t block_size = 1024)
        : _block_size(block_size == 0 ? 1024 : block_size), _top(0), _owners(1, nullptr) {
        append_block();
    }
    qzStackMemory(const qzStackMemory&) = delete;
    qzStackMemory& operator=(const qzStackMemory&) = delete;

    // The allocator of the process, 1024-byte blocks, made on first use.
    static qzStackMemory& instance() {
        static qzStackMemory memory(1024);
        return memory;
    }

    // Object size by type identity (the type's std::type_info, compared by address: one per
    // type in the program, and no string comparisons per frame), made on first use.
    static std::map<const std::type_info*, std::int32_t>& type_sizes() {
        static std::map<const std::type_info*, std::int32_t> sizes;
        return sizes;
    }

    // Storage for one T at the top, not cleared (a reused block keeps its earlier bytes); the
    // caller constructs the T in it. T must fill whole 8-byte steps (refused when compiled).
    // Only the newest owner may allocate, the null owner included.
    template <class T> void* allocate(const void* owner) {
        static_assert(fills_whole_steps<T>(), "8-byte steps: size a multiple of 8, alignment at most 8");
        if (!is_last_owner(owner)) QZ_GLSTATE_FAIL_AT(65, "Can't allocate other owner's memory!!!");
        register_size<T>();
        if (needs_next_block(sizeof(T))) next_block(sizeof(T));
        const std::uint64_t block = _top / _block_size, at = _top - block * _block_size;
        _top += sizeof(T);
        _used_bytes[block] = at + sizeof(T); // the object ends before its block does
        return _blocks[block].get() + at;
    }

    // Destroys the newest object through its virtual destructor and gives its storage back;
    // a null owner skips the owner check. Relies on last-in first-out use: no address is
    // compared, the top moves back by the size of the object's dynamic type. That type must have
    // gone through allocate, else the size lookup's std::out_of_range leaves before anything
    // changes. Freeing with nothing allocated, or more than the top block holds, raises after
    // the object has been destroyed (nothing is rolled back: the store trusts last-in first-out
    // use).
    template <class Base> void deallocate(Base* object, const void* owner) {
        static_assert(std::is_polymorphic<Base>::value, "objects are sized by dynamic type");
        const bool foreign_owner = owner != nullptr && !is_last_owner(owner);
        if (foreign_owner) {
            QZ_GLSTATE_FAIL_AT(85, "Can't deallocate other owner's object!!!");
        }
        const std::uint64_t size = static_cast<std::uint64_t>(type_sizes().at(&typeid(*object)));
        object->~Base();
        if (_top == 0) throw std::runtime_error("Can't be deallocated!!!");
        std::uint64_t block = _top / _block_size, at = _top - block * _block_size;
        if (at == 0) { // at a block's start: step back to the end of the previous one's use
            --block;
            at = _used_bytes[block];
            _top = block * _block_size + at;
        }
        if (at < size) throw std::runtime_error("Can't be deallocated!!!");
        _top -= size;
        _used_bytes[block] -= size;
    }

    // Makes `owner` the newest owner.
    void push_owner(const void* owner) { _owners.push_back(owner); }

    // Whether `owner` is the newest owner (the check behind the three owner errors).
    bool is_last_owner(const void* owner) const { return _owners.back() == owner; }

    // Records sizeof(T) as the size of T's objects; allocate does this every time, so the map
    // knows every type that was ever allocated.
    template <class T> static void register_size() {
        type_sizes()[&typeid(T)] = static_cast<std::int32_t>(sizeof(T));
    }

    // Whether an object of `size` bytes would reach or cross the end of the top block.
    bool needs_next_block(std::uint64_t size) const {
        if (size >= _block_size) throw std::runtime_error("obj_size > _block_size");
        return _top % _block_size + size >= _block_size; // (top + size) / b > top / b
    }

    // Moves the top to the start of the next block, appending it unless an earlier, deeper use
    // left it there (it is reused with its bytes and its used count).
    void next_block(std::uint64_t size) {
        const std::uint64_t k = (_top + size) / _block_size;
        _top = k * _block_size;
        if (k == _blocks.size()) append_block();
    }

    // Raises unless `owner` is the newest owner.
    void check_last_owner(const void* owner) const {
        if (!is_last_owner(owner)) QZ_GLSTATE_FAIL_AT(129, "The last pushed owner must be popped first!!!");
    }

    // Takes the newest owner off the stack; only after check_last_owner passed for it.
    void pop_owner() { _owners.pop_back(); }

    // Observers, for diagnostics and tests.
    std::uint64_t block_size() const { return _block_size; }
    std::uint64_t top() const { return _top; }
    std::size_t block_count() const { return _blocks.size(); }
    std::uint64_t used_bytes(std::size_t block) const { return _used_bytes.at(block); }
    const unsigned char* block_data(std::size_t block) const { return _blocks.at(block).get(); }
    std::size_t owner_count() const { return _owners.size(); }

private:
    // Objects lie one after another from a block's start, so each must end on an 8-byte step
    // for the next to stay aligned. Every polymorphic class does on a 64-bit target.
    template <class T> static constexpr bool fills_whole_steps() {
        return sizeof(T) % 8 == 0 && alignof(T) <= 8;
    }

    void append_block() {
        _blocks.push_back(std::make_unique<unsigned char[]>(_block_size)); // zero-filled
        _used_bytes.push_back(0);
    }

    std::uint64_t _block_size;                             // bytes per block
    std::vector<std::unique_ptr<unsigned char[]>> _blocks; // only appended while alive
    std::vector<std::uint64_t> _used_bytes;                // per block: end of its last live object
    std::uint64_t _top;                                    // running top offset over all blocks
    std::vector<const void*> _owners;                      // owner stack, newest last; [0] is null
};
