// The in-place steps from one list of keys to another: what they are for the cases a search and a
// changed folder make, and that they always arrive at the new list with entries that stay never
// taken out.

#include "Vessik/sortwords/list_edits.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vessik::app {
namespace {

using Keys = std::vector<std::string>;
using Kind = ListEdit::Kind;

// Plays the edits over before, as a list model would, and checks that no entry is taken out and
// brought back: every removed entry is one after lacks.
Keys apply(Keys list, const std::vector<ListEdit>& edits, const Keys& after) {
  for (const ListEdit& e : edits) {
    switch (e.kind) {
      case Kind::remove: {
        EXPECT_LE(e.at + e.count, list.size());
        const auto first = list.begin() + static_cast<std::ptrdiff_t>(e.at);
        list.erase(first, first + static_cast<std::ptrdiff_t>(e.count));
        break;
      }
      case Kind::move: {
        EXPECT_LT(e.at, list.size());
        EXPECT_LT(e.to, list.size());
        std::string key = list[e.at];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(e.at));
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(e.to), std::move(key));
        break;
      }
      case Kind::insert:
        EXPECT_LE(e.at, list.size());
        EXPECT_LE(e.at + e.count, after.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(e.at),
                    after.begin() + static_cast<std::ptrdiff_t>(e.at),
                    after.begin() + static_cast<std::ptrdiff_t>(e.at + e.count));
        break;
    }
  }
  return list;
}

TEST(ListEdits, SearchesAndChangedFoldersTakeTheFewestSteps) {
  struct Case {
    const char* what;
    Keys before, after;
    std::vector<ListEdit> edits;
  };
  const std::vector<Case> cases = {
      {"the same list", {"a", "b"}, {"a", "b"}, {}},
      {"both empty", {}, {}, {}},
      {"a narrower search: runs removed from the bottom",
       {"a", "b", "c", "d", "e", "f"},
       {"a", "d", "f"},
       {{Kind::remove, 4, 1, 0}, {Kind::remove, 1, 2, 0}}},
      {"a wider search: runs inserted from the top",
       {"a", "d", "f"},
       {"a", "b", "c", "d", "e", "f"},
       {{Kind::insert, 1, 2, 0}, {Kind::insert, 4, 1, 0}}},
      {"nothing matches", {"a", "b"}, {}, {{Kind::remove, 0, 2, 0}}},
      {"everything again", {}, {"a", "b"}, {{Kind::insert, 0, 2, 0}}},
      {"one row moved to the end is one move",
       {"a", "b", "c", "d"},
       {"b", "c", "d", "a"},
       {{Kind::move, 0, 0, 3}}},
      {"one row moved to the top is one move",
       {"a", "b", "c", "d"},
       {"d", "a", "b", "c"},
       {{Kind::move, 3, 0, 0}}},
      {"removed, moved and inserted",
       {"a", "x", "b", "c"},
       {"c", "a", "y", "b"},
       {{Kind::remove, 1, 1, 0}, {Kind::move, 2, 0, 0}, {Kind::insert, 2, 1, 0}}},
      {"a key listed twice: the second entry goes",
       {"a", "b", "a"},
       {"a", "b"},
       {{Kind::remove, 2, 1, 0}}},
      {"a key listed twice: one more entry comes",
       {"a", "b"},
       {"a", "a", "b"},
       {{Kind::insert, 1, 1, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<ListEdit> edits = listEdits(c.before, c.after);
    EXPECT_EQ(edits, c.edits) << c.what;
    EXPECT_EQ(apply(c.before, edits, c.after), c.after) << c.what;
  }
}

TEST(ListEdits, AnyTwoListsArriveAndEntriesThatStayAreNeverTakenOut) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    // Keys from a small alphabet, so lists share entries, repeat keys and change order.
    auto list = [&] {
      Keys keys(random() % 12);
      for (std::string& key : keys) key = std::string(1, static_cast<char>('a' + random() % 8));
      return keys;
    };
    const Keys before = list(), after = list();
    const std::vector<ListEdit> edits = listEdits(before, after);
    ASSERT_EQ(apply(before, edits, after), after) << round;
    // A removed entry is one more than after holds of its key.
    std::size_t removed = 0, inserted = 0;
    for (const ListEdit& e : edits) {
      if (e.kind == Kind::remove) removed += e.count;
      if (e.kind == Kind::insert) inserted += e.count;
    }
    std::size_t surplus = 0, missing = 0;
    for (char k = 'a'; k < 'i'; ++k) {
      const auto in = [&](const Keys& keys) {
        return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), std::string(1, k)));
      };
      surplus += in(before) > in(after) ? in(before)-in(after) : 0;
      missing += in(after) > in(before) ? in(after)-in(before) : 0;
    }
    EXPECT_EQ(removed, surplus) << round;
    EXPECT_EQ(inserted, missing) << round;
  }
}

}  // namespace
}  // namespace vessik::app
