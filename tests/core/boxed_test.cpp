#include "engine/core/boxed.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vessik {

namespace {

struct Report {
  std::string title;
  std::vector<int> counts;
  bool operator==(const Report&) const = default;
};

}  // namespace

TEST(Boxed, CopiesShareTheirValueOutliveTheOriginalAndCompareByValue) {
  std::optional<Boxed<Report>> original = Boxed<Report>(Report{"May", {1, 2, 3}});
  const Boxed<Report> copy = *original;
  Boxed<Report> assigned;
  assigned = copy;
  EXPECT_EQ(copy, *original);
  // A large summary passed from the run to the event queue and on to its reader is held once.
  EXPECT_EQ(&*copy, &**original);
  EXPECT_EQ(&*assigned, &*copy);
  original.reset();  // the copies outlive the value they came from
  EXPECT_EQ(copy->title, "May");
  EXPECT_EQ(assigned->counts, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(copy, Boxed<Report>(Report{"May", {1, 2}}));
  EXPECT_NE(copy, Boxed<Report>());
}

TEST(Boxed, AnEmptyOrMovedFromBoxReadsAsTheDefaultValue) {
  Boxed<Report> full(Report{"June", {4}});
  const Boxed<Report> taken = std::move(full);
  EXPECT_EQ(taken->title, "June");
  // Reading, copying and comparing what was left behind is safe.
  EXPECT_EQ(*full, Report{});  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(Boxed<Report>(full), Boxed<Report>());
  EXPECT_EQ(full, Boxed<Report>(Report{}));
  full = taken;
  EXPECT_EQ(full, taken);
}

}  // namespace vessik
