#pragma once
// A value kept on the heap behind a value's interface: a copy copies the value, == compares
// values. A large, rarely held alternative in a variant goes in a box, so it does not size every
// value of the variant.

#include <memory>
#include <utility>

namespace vessik {

template <class T>
class Boxed {
 public:
  /// Holds a default T; nothing is allocated until a value comes in.
  Boxed() noexcept = default;
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  /// The value; a default T for a box that holds none (made empty, or moved from).
  const T& operator*() const { return value_ ? *value_ : empty(); }
  const T* operator->() const { return &**this; }

  friend bool operator==(const Boxed& a, const Boxed& b) { return *a == *b; }

 private:
  static const T& empty() {
    static const T value{};
    return value;
  }

  std::unique_ptr<T> value_;
};

}  // namespace vessik
