#pragma once
// Arrays with explicit lower and upper bounds, as the robot language's
// texts are handed around: split results are TextArray(0, n) whose element
// 0 stays empty.
//
//   TextArray parts(0, 2);          // elements 0, 1, 2
//   parts(1) = u"A";
//   parts.Redim(0, 5);              // keeps 0..2, adds 3..5 empty
//   parts.UBound() == 5;  parts(6)  // throws Error(SubscriptOutOfRange)
//
// An array with no elements has Count() 0 and UBound() == LBound() - 1.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"

namespace OrvaForm {

// An array with explicit lower and upper bounds (see the overview above).
template <class T>
class BoundedArray {
 public:
  BoundedArray() = default;
  // Elements lower to upper, each a default value.
  BoundedArray(std::int32_t lower, std::int32_t upper) { Redim(lower, upper, false); }
  // Elements from lower on: TextArray(0, {u"", u"A"}).
  BoundedArray(std::int32_t lower, std::initializer_list<T> values) : lower_(lower) {
    Reserve(values.size());
    for (const T& v : values) Append(v);
  }
  // Copies every element and the bounds.
  BoundedArray(const BoundedArray& other) { CopyFrom(other); }
  // Takes other's elements; other is left empty.
  BoundedArray(BoundedArray&& other) noexcept { Swap(other); }
  // Copies every element and the bounds.
  BoundedArray& operator=(const BoundedArray& other) {
    if (this != &other) {
      BoundedArray copy(other);
      Swap(copy);
    }
    return *this;
  }
  // Takes other's elements.
  BoundedArray& operator=(BoundedArray&& other) noexcept {
    BoundedArray moved(std::move(other));
    Swap(moved);
    return *this;
  }

  // The lower bound.
  std::int32_t LBound() const noexcept { return lower_; }
  // The upper bound; LBound() - 1 when the array is empty.
  std::int32_t UBound() const noexcept { return lower_ + static_cast<std::int32_t>(size_) - 1; }
  // The number of elements.
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(size_); }
  // True when the array has no element.
  bool Empty() const noexcept { return size_ == 0; }
  // True when index lies between the bounds.
  bool InBounds(std::int32_t index) const noexcept { return index >= lower_ && index <= UBound(); }

  // New bounds; with keep, the elements that stay inside keep their values.
  // upper below lower - 1 is a SubscriptOutOfRange error.
  void Redim(std::int32_t lower, std::int32_t upper, bool keep = true) {
    if (static_cast<std::int64_t>(upper) < static_cast<std::int64_t>(lower) - 1)
      throw Error(ErrorCode::SubscriptOutOfRange, "array upper bound below lower bound");
    const auto size = static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1);
    std::unique_ptr<T[]> next(size ? new T[size]() : nullptr);
    if (keep) {
      for (std::int32_t i = std::max(lower, lower_); i <= std::min(upper, UBound()); ++i)
        next[static_cast<std::size_t>(i - lower)] = std::move(items_[static_cast<std::size_t>(i - lower_)]);
    }
    lower_ = lower;
    items_ = std::move(next);
    size_ = capacity_ = size;
  }
  // Drops every element; the lower bound stays.
  void Clear() noexcept {
    items_.reset();
    size_ = capacity_ = 0;
  }
  // Appends one element after the upper bound.
  void Append(T value) {
    if (size_ == capacity_) Reserve(capacity_ < 8 ? 8 : capacity_ * 2);
    items_[size_++] = std::move(value);
  }

  // The element at index; SubscriptOutOfRange outside the bounds.
  T& operator()(std::int32_t index) { return items_[Offset(index)]; }
  const T& operator()(std::int32_t index) const { return items_[Offset(index)]; }

  // The elements in order, from the lower bound on.
  T* begin() noexcept { return items_.get(); }
  T* end() noexcept { return items_.get() + size_; }              // past the last element
  const T* begin() const noexcept { return items_.get(); }        // the elements, read-only
  const T* end() const noexcept { return items_.get() + size_; }  // past the last element

  friend bool operator==(const BoundedArray& a, const BoundedArray& b) {
    return a.lower_ == b.lower_ && std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::size_t Offset(std::int32_t index) const {
    if (!InBounds(index)) throw Error(ErrorCode::SubscriptOutOfRange, "array index out of bounds");
    return static_cast<std::size_t>(index - lower_);
  }
  // A plain buffer rather than std::vector, so that BoundedArray<bool> hands
  // out real references.
  void Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<T[]> next(new T[capacity]());
    for (std::size_t i = 0; i < size_; ++i) next[i] = std::move(items_[i]);
    items_ = std::move(next);
    capacity_ = capacity;
  }
  void CopyFrom(const BoundedArray& other) {
    lower_ = other.lower_;
    Reserve(other.size_);
    for (std::size_t i = 0; i < other.size_; ++i) items_[i] = other.items_[i];
    size_ = other.size_;
  }
  void Swap(BoundedArray& other) noexcept {
    std::swap(lower_, other.lower_);
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  std::int32_t lower_ = 0;
  std::unique_ptr<T[]> items_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Texts, as split results and parameter lists are handed around.
using TextArray = BoundedArray<Text>;
// Booleans, such as the database flags of parameters.
using BoolArray = BoundedArray<bool>;
// 16-bit whole numbers.
using Int16Array = BoundedArray<std::int16_t>;
// 32-bit whole numbers.
using Int32Array = BoundedArray<std::int32_t>;
// Real numbers.
using DoubleArray = BoundedArray<double>;

}  // namespace OrvaForm
