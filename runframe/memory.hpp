// Large tables that are read and written at random (a grid of millions
// of slots, a hash table): allocated so that the host may back them with
// large pages, which saves most of the address-translation misses of
// random access. The bytes are the same as any other allocation's.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Memory for `bytes` bytes, or nullptr; big_free gives it back (with the
// same `bytes`). Where the host has large pages, a request of 256 KiB or
// more is mapped at an address aligned to one, so that each whole large
// page it holds is one (on a virtual machine a page fault for every 4 KiB
// costs more than filling the page); the bytes past the last whole large
// page are small pages, rounded up to 4 KiB: no large page is held for a
// few bytes of it (a touched large page is resident whole).
void* big_alloc(std::size_t bytes);
void big_free(void* p, std::size_t bytes);
// Whether memory from big_alloc(bytes) starts as zero bytes, and so the
// bytes big_grow(p, old_bytes, bytes) adds past old_bytes (where those
// of the old memory were never written): fresh pages are, malloc's
// memory is not. A caller that would clear it to zeros may skip that.
bool big_zeroed(std::size_t bytes);
// Has the host back `bytes` bytes at `p` (of memory from big_alloc) now,
// as if written, where it can: a hint that saves a caller about to write
// them at random a fault for each page read before it is written, and
// a fault a page. Nothing where the host cannot.
void big_touch(void* p, std::size_t bytes);
// How many bytes big_alloc(bytes) really gives: at least `bytes`, and all
// of them usable.
std::size_t big_size(std::size_t bytes);
// Makes memory from big_alloc(old_bytes) hold `new_bytes` (more), as if
// from big_alloc(new_bytes): its first old_bytes bytes as they were, the
// rest not set. It may move; where the host can, its pages move rather
// than their bytes, so that the old memory and the new are never held at
// once. nullptr when there is no memory (`p` is then still held).
void* big_grow(void* p, std::size_t old_bytes, std::size_t new_bytes);

template <typename T>
struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <typename U>
  BigAllocator(const BigAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = big_alloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { big_free(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const BigAllocator<U>&) const {
    return true;
  }
};

template <typename T>
using BigVector = std::vector<T, BigAllocator<T>>;
