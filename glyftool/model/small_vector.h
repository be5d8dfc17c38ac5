// A vector that keeps its first few elements inside itself: a glyph's bits
// and its code points. Unifont has some 57,000 glyphs of 16 or 32 bytes and
// one code point each; a heap block apiece would cost more than the bits, and
// its malloc more time than reading them. Elements past Inline go to one heap
// block. Only what the glyph code needs of std::vector is here.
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
  T* data() { return OnHeap() ? Heap : Local; }
  const T* data() const { return OnHeap() ? Heap : Local; }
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
    Grow(Count + 1);
    data()[Count++] = item;
  }
  // The elements there are kept up to count; new ones are value-initialized
  // (zero for bytes and code points).
  void resize(size_t count) {
    size_t keep = std::min(count, static_cast<size_t>(Count));
    Grow(count);
    std::fill(data() + keep, data() + count, T());
    Count = static_cast<uint32_t>(count);
  }
  // count copies of item, and nothing of what was there.
  void assign(size_t count, T item) {
    Count = 0;
    Grow(count);
    std::fill(data(), data() + count, item);
    Count = static_cast<uint32_t>(count);
  }
  void assign(const T* first, const T* last) {
    size_t count = static_cast<size_t>(last - first);
    if (count > Capacity()) {
      Release();
      Count = 0;
      Grow(count);
    }
    if (count > 0) std::memmove(data(), first, count * sizeof(T));
    Count = static_cast<uint32_t>(count);
  }
  template <typename Iterator, typename = std::enable_if_t<!std::is_integral<Iterator>::value>>
  void assign(Iterator first, Iterator last) {
    size_t count = static_cast<size_t>(std::distance(first, last));
    if (count > Capacity()) {
      Release();
      Count = 0;
      Grow(count);
    }
    std::copy(first, last, data());
    Count = static_cast<uint32_t>(count);
  }

  std::vector<T> ToVector() const { return std::vector<T>(begin(), end()); }

 private:
  bool OnHeap() const { return HeapCapacity > 0; }
  size_t Capacity() const { return OnHeap() ? HeapCapacity : Inline; }

  // Room for count elements, the ones there kept.
  void Grow(size_t count) {
    if (count <= Capacity()) return;
    size_t capacity = std::max(count, 2 * Capacity());
    T* heap = new T[capacity];
    if (Count > 0) std::memcpy(heap, data(), Count * sizeof(T));
    Release();
    Heap = heap;
    HeapCapacity = static_cast<uint32_t>(capacity);
  }
  // Back to the inline elements, their count unchanged (the caller sets it).
  void Release() {
    if (OnHeap()) delete[] Heap;
    HeapCapacity = 0;
  }
  void TakeFrom(SmallVector& other) {
    Count = other.Count;
    HeapCapacity = other.HeapCapacity;
    if (other.OnHeap())
      Heap = other.Heap;
    else
      std::memcpy(Local, other.Local, sizeof Local);
    other.Count = 0;
    other.HeapCapacity = 0;
  }

  uint32_t Count = 0;
  // 0 while the elements are inline.
  uint32_t HeapCapacity = 0;
  union {
    T Local[Inline];
    T* Heap;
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
