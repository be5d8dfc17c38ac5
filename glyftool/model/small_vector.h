// A vector that keeps its first few elements inside itself: a glyph's bits
// and its code points. Unifont has some 57,000 glyphs of 16 or 32 bytes and
// WenQuanYi's PCF 41,000 of 40, each with one code point; a heap block apiece
// would cost more than the bits, and its malloc more time than reading them.
// More than Inline elements go to one heap block, which holds its own
// capacity in front of them, so that the vector itself is a count and the
// room for its inline elements (or the block's address) and nothing else: a
// glyph record stays small. Only what the glyph code needs of std::vector is
// here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <vector>

template <typename T, size_t Inline>
class SmallVector {
  static_assert(std::is_trivially_copyable<T>::value, "elements are copied as bytes");
  static_assert(Inline > 0, "at least one element inline");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using size_type = size_t;

  SmallVector() = default;
  SmallVector(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
  SmallVector(const std::vector<T>& items) { assign(items.data(), items.data() + items.size()); }
  SmallVector(const SmallVector& other) { assign(other.begin(), other.end()); }
  SmallVector(SmallVector&& other) noexcept { TakeFrom(other); }
  ~SmallVector() { Release(); }

  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }
  SmallVector& operator=(std::initializer_list<T> items) {
    assign(items.begin(), items.end());
    return *this;
  }
  SmallVector& operator=(const std::vector<T>& items) {
    assign(items.data(), items.data() + items.size());
    return *this;
  }

  size_t size() const { return Count; }
  bool empty() const { return Count == 0; }
  T* data() { return OnHeap() ? Block() + HeaderElements : Items; }
  const T* data() const { return OnHeap() ? Block() + HeaderElements : Items; }
  T* begin() { return data(); }
  T* end() { return data() + Count; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + Count; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  const T& at(size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[Count - 1]; }
  const T& back() const { return data()[Count - 1]; }

  void clear() { resize(0); }
  void pop_back() { resize(Count - 1); }
  void push_back(T item) {
    Reshape(Count + 1, Count, true);
    data()[Count - 1] = item;
  }
  // The elements there are kept up to count; new ones are value-initialized
  // (zero for bytes and code points).
  void resize(size_t count) {
    size_t keep = std::min(count, static_cast<size_t>(Count));
    Reshape(count, keep, false);
    std::fill(data() + keep, data() + count, T());
  }
  // count copies of item, and nothing of what was there.
  void assign(size_t count, T item) {
    Reshape(count, 0, false);
    std::fill(data(), data() + count, item);
  }
  // The elements of the range, which may be this vector's own.
  template <typename Iterator, typename = std::enable_if_t<!std::is_integral<Iterator>::value>>
  void assign(Iterator first, Iterator last) {
    SmallVector made;
    made.Reshape(static_cast<size_t>(std::distance(first, last)), 0, false);
    std::copy(first, last, made.data());
    Release();
    TakeFrom(made);
  }

  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

 private:
  // Elements in front of a heap block's own that hold its capacity.
  static constexpr size_t HeaderElements = (sizeof(uint32_t) + sizeof(T) - 1) / sizeof(T);
  // Elements the heap block's address takes the room of.
  static constexpr size_t AddressElements = (sizeof(uintptr_t) + sizeof(T) - 1) / sizeof(T);

  // The elements are on the heap exactly when there are more than Inline.
  bool OnHeap() const { return Count > Inline; }
  T* Block() const {
    T* block;
    std::memcpy(&block, Address, sizeof block);
    return block;
  }
  size_t Capacity() const {
    if (!OnHeap()) return Inline;
    uint32_t capacity;
    std::memcpy(&capacity, Block(), sizeof capacity);
    return capacity;
  }

  // Makes the vector count elements long with its first keep elements kept
  // (the rest to be written by the caller): inline when they fit, else in a
  // heap block of exactly count (or, when growing, of twice the room had).
  void Reshape(size_t count, size_t keep, bool growing) {
    if (count <= Inline) {
      if (OnHeap()) {
        T* block = Block();
        std::memcpy(Items, block + HeaderElements, keep * sizeof(T));
        delete[] block;
      }
      Count = static_cast<uint32_t>(count);
      return;
    }
    if (count <= Capacity() && OnHeap()) {
      Count = static_cast<uint32_t>(count);
      return;
    }
    size_t capacity = growing ? std::max(count, 2 * Capacity()) : count;
    T* block = new T[HeaderElements + capacity];
    uint32_t stored = static_cast<uint32_t>(capacity);
    std::memcpy(block, &stored, sizeof stored);
    if (keep > 0) std::memcpy(block + HeaderElements, data(), keep * sizeof(T));
    Release();
    std::memcpy(Address, &block, sizeof block);
    Count = static_cast<uint32_t>(count);
  }
  // Gives up a heap block; the count is the caller's to set.
  void Release() {
    if (OnHeap()) delete[] Block();
    Count = 0;
  }
  void TakeFrom(SmallVector& other) {
    Count = other.Count;
    std::memcpy(Items, other.Items, sizeof Items);
    other.Count = 0;
  }

  uint32_t Count = 0;
  // The inline elements, or the heap block's address (held as bytes, so
  // that the vector needs no more than 4-byte alignment inside a record).
  union {
    T Items[std::max(Inline, AddressElements)];
    unsigned char Address[sizeof(T*)];
  };
};

template <typename T, size_t N>
bool operator==(const SmallVector<T, N>& a, const SmallVector<T, N>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
template <typename T, size_t N>
bool operator!=(const SmallVector<T, N>& a, const SmallVector<T, N>& b) {
  return !(a == b);
}
template <typename T, size_t N>
bool operator==(const SmallVector<T, N>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
template <typename T, size_t N>
bool operator==(const std::vector<T>& a, const SmallVector<T, N>& b) {
  return b == a;
}
template <typename T, size_t N>
bool operator!=(const SmallVector<T, N>& a, const std::vector<T>& b) {
  return !(a == b);
}
template <typename T, size_t N>
bool operator!=(const std::vector<T>& a, const SmallVector<T, N>& b) {
  return !(b == a);
}
