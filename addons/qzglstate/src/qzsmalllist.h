#pragma once
// qzSmallList: a list of trivially copyable values that keeps its first N elements inside the
// object. GL state scopes live on the stack for one draw call each; with their lists inline a
// frame's scopes make no heap allocation. Past N elements it moves to the heap.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

template <class T, std::size_t N> class qzSmallList {
    static_assert(std::is_trivially_copyable<T>::value, "values are copied as bytes");
    static_assert(N > 0, "needs inline room");

public:
    qzSmallList() = default;
    qzSmallList(const qzSmallList&) = delete; // holds a pointer into itself
    qzSmallList& operator=(const qzSmallList&) = delete;

    std::size_t size() const { return _size; } // number of elements
    bool empty() const { return _size == 0; }  // whether there is none
    T* begin() { return _data; }               // first element
    T* end() { return _data + _size; }         // one past the last element
    const T* begin() const { return _data; }
    const T* end() const { return _data + _size; }
    T& back() { return _data[_size - 1]; }            // last element; not on an empty list
    T& operator[](std::size_t i) { return _data[i]; } // element i, unchecked

    // Makes room for `count` elements, so the next insertions cannot fail.
    void reserve(std::size_t count) {
        if (count <= _capacity) return;
        const std::size_t grown = std::max(count, 2 * _capacity);
        std::unique_ptr<T[]> heap(new T[grown]);
        std::copy(_data, _data + _size, heap.get());
        _heap = std::move(heap);
        _data = _heap.get();
        _capacity = grown;
    }

    // Appends `value`.
    void push_back(const T& value) {
        reserve(_size + 1);
        _data[_size++] = value;
    }

    // Inserts `value` before position `at` (at most size()).
    void insert(std::size_t at, const T& value) {
        reserve(_size + 1);
        std::copy_backward(_data + at, _data + _size, _data + _size + 1);
        _data[at] = value;
        ++_size;
    }

    // Removes the last element; not on an empty list.
    void pop_back() { --_size; }

private:
    T _local[N];                // inline room, used until it overflows
    std::unique_ptr<T[]> _heap; // room after an overflow
    T* _data = _local;          // the room in use
    std::size_t _capacity = N;  // elements that fit in the room in use
    std::size_t _size = 0;      // elements stored
};
