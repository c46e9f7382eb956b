#pragma once
// A value kept on the heap behind a value's interface: == compares values, and nothing changes
// the value once boxed, so a copy shares it. A large, rarely held alternative in a variant goes in
// a box, so it does not size every value of the variant, and a large event handed from queue to
// reader (a summary listing every file of a 200,000-file card) is held once.

#include <memory>
#include <utility>

namespace vessik {

template <class T>
class Boxed {
 public:
  /// Holds a default T; nothing is allocated until a value comes in.
  Boxed() noexcept = default;
  Boxed(T value) : value_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit
  Boxed(const Boxed&) = default;
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed&) = default;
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

  std::shared_ptr<const T> value_;
};

}  // namespace vessik
