// The sorted-folder reference, recent sorts and their file.

#include "Vessik/sortwords/recent_sorts.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "engine/core/json.hpp"

namespace vessik::app {
namespace {

// Checks the reference to a sorted folder and the list of recent sorts, both as values and as JSON
// text. A reference's key, made from its first root, ties the parts together: it is the id by
// which remembering replaces an entry and forgetting finds one. Both give back a new list, so
// their results must be assigned. Reading text is all or nothing: sortsFromText gives either the
// whole list or no value, while a single bad reference throws.
SortedShootRef refOf(std::vector<std::filesystem::path> roots,
                     std::optional<std::string> title = std::nullopt) {
  return SortedShootRef{std::move(roots), {"Backup"}, "", std::nullopt, std::move(title)};
}

// The collection count is fixed at 2, so entries built here differ only in folder, items and date.
RecentSort recentOf(const std::string& root, int items, double date) {
  return RecentSort{refOf({root}), items, 2, Date{date}};
}

TEST(SortedShootRef, DisplayNameComesFromTheTitleThenTheFirstRoot) {
  struct Case {
    SortedShootRef ref;
    std::string name;
  };
  // A title that is present but empty is used as it is and does not fall back to the root. Names
  // outside ASCII come through unchanged.
  const std::vector<Case> cases = {
      {refOf({"/media/me/Trip"}), "Trip"},
      {refOf({"/media/me/Trip/"}), "Trip"},
      {refOf({"/media/me/Trip"}, ""), ""},
      {refOf({"/media/me/Trip"}, "Lisbon"), "Lisbon"},
      {refOf({}), ""},
      {refOf({"/media/me/\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 🌊"}),
       "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 🌊"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ref.displayName(), c.name) << c.ref.key();
}

TEST(SortedShootRef, KeyIsTheFirstRootWithoutTrailingSlash) {
  EXPECT_EQ(refOf({"/media/me/Trip/", "/media/other"}).key(), "/media/me/Trip");
  // For "/" the slash is the whole path, so it is kept; stripping it would give the same key as
  // having no roots.
  EXPECT_EQ(refOf({"/"}).key(), "/");
  EXPECT_EQ(refOf({}).key(), "");
}

TEST(SortedShootRef, EncodesOnlyThePresentOptionalKeysAsFileUrls) {
  SortedShootRef ref = refOf({"/media/me/My Trip"});
  // notes and title are unset here, so their keys are left out instead of being written as null.
  // The space in the path becomes %20.
  EXPECT_EQ(json::writeLine(toJson(ref)),
            R"({"folder":"","labels":["Backup"],"roots":["file:///media/me/My%20Trip"]})");
  ref.notes = "/home/me/.local/share/Vessik/Folder notes/Trip 36b0dbdfd7";
  ref.title = "Trip";
  const json::Value full = toJson(ref);
  EXPECT_EQ(full["notes"], "file:///home/me/.local/share/Vessik/Folder%20notes/Trip%2036b0dbdfd7");
  // Decoding undoes the percent escapes, so the value survives the round trip.
  EXPECT_EQ(sortedShootRefFromJson(full), ref);
}

TEST(SortedShootRef, DecodingIsStrictAboutTheRequiredKeys) {
  // A null for an optional key reads the same as leaving it out, and the unknown key "more" is
  // ignored.
  const SortedShootRef decoded = sortedShootRefFromJson(json::parse(
      R"({"folder":"","labels":[],"roots":["file:///a"],"notes":null,"title":null,"more":1})"));
  EXPECT_FALSE(decoded.notes);
  EXPECT_FALSE(decoded.title);
  EXPECT_EQ(decoded.roots, std::vector<std::filesystem::path>{"/a"});
  // Each text breaks one rule: the first three lack a required key, two hold a wrong type, one has
  // a root that is not a file URL, and the last shows that an optional key must still have the
  // right type.
  for (const char* bad : {R"({"labels":[],"roots":[]})", R"({"folder":"","roots":[]})",
                          R"({"folder":"","labels":[]})", R"({"folder":1,"labels":[],"roots":[]})",
                          R"({"folder":"","labels":"x","roots":[]})",
                          R"({"folder":"","labels":[],"roots":["http://x/a"]})",
                          R"({"folder":"","labels":[],"roots":[],"title":3})"})
    EXPECT_THROW(sortedShootRefFromJson(json::parse(bad)), json::DecodeError) << bad;
}

TEST(SortedShootRef, EqualityAndHashFollowEveryFieldInOrder) {
  SortedShootRef a = refOf({"/a"});
  a.labels = {"One", "Two"};
  SortedShootRef b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<SortedShootRef>()(a), std::hash<SortedShootRef>()(b));
  b.labels = {"Two", "One"};
  EXPECT_NE(a, b);
  SortedShootRef c = a;
  // An empty title is not the same as no title, which is why the set below holds three values; the
  // repeated a adds none.
  c.title = "";
  EXPECT_NE(a, c);
  std::unordered_set<SortedShootRef> set = {a, b, c, a};
  EXPECT_EQ(set.size(), 3u);
}

TEST(RecentSorts, FileListsKeysInOrderWithWholeSecondDates) {
  const std::string text = sortsText({recentOf("/media/me/Trip", 12, 1741083630)});
  // The layout is compared to the character: a space before each colon, escaped slashes and no
  // newline at the end.
  EXPECT_EQ(text,
            "[\n"
            "  {\n"
            "    \"collections\" : 2,\n"
            "    \"date\" : \"2025-03-04T10:20:30Z\",\n"
            "    \"items\" : 12,\n"
            "    \"ref\" : {\n"
            "      \"folder\" : \"\",\n"
            "      \"labels\" : [\n"
            "        \"Backup\"\n"
            "      ],\n"
            "      \"roots\" : [\n"
            "        \"file:\\/\\/\\/media\\/me\\/Trip\"\n"
            "      ]\n"
            "    }\n"
            "  }\n"
            "]");
  EXPECT_EQ(sortsFromText(text),
            std::vector<RecentSort>{recentOf("/media/me/Trip", 12, 1741083630)});
}

TEST(RecentSorts, OneBadRecordSpoilsTheWholeFile) {
  // Parsing the written text and taking its first element gives one good record on a single line,
  // to be placed beside each bad one.
  const std::string good = json::writeLine(json::parse(sortsText({recentOf("/a", 1, 0)}))[0]);
  for (const std::string& bad :
       {std::string(R"({"collections":1,"date":"2025-03-04T10:20:30Z","items":1})"),
        std::string(R"({"collections":1,"date":"yesterday","items":1,"ref":)") +
            json::writeLine(toJson(refOf({"/b"}))) + "}",
        std::string(R"({"collections":"1","date":"2025-03-04T10:20:30Z","items":1,"ref":)") +
            json::writeLine(toJson(refOf({"/b"}))) + "}",
        std::string(R"({"collections":1,"date":"2025-03-04T10:20:30Z","items":1,"ref":{}})")})
    EXPECT_FALSE(sortsFromText("[" + good + "," + bad + "]")) << bad;
  EXPECT_FALSE(sortsFromText("{}"));
  EXPECT_FALSE(sortsFromText("not json"));
  // The good record reads well alone, so the failures above come from the record next to it.
  EXPECT_TRUE(sortsFromText("[" + good + "]"));
  // An empty array is a valid, empty list, unlike the failed reads above, which give no value.
  EXPECT_EQ(sortsFromText("[]"), std::vector<RecentSort>());
}

TEST(RecentSorts, RememberKeepsOneEntryPerFolderNewestFirst) {
  std::vector<RecentSort> sorts;
  sorts = remembering(sorts, recentOf("/a", 1, 10));
  sorts = remembering(sorts, recentOf("/b", 2, 20));
  ASSERT_EQ(sorts.size(), 2u);
  EXPECT_EQ(sorts[0].id(), "/b");
  // The same folder again (here with a trailing slash) moves to the head with its new counts.
  sorts = remembering(sorts, recentOf("/a/", 5, 30));
  ASSERT_EQ(sorts.size(), 2u);
  EXPECT_EQ(sorts[0].items, 5);
  EXPECT_EQ(sorts[1].id(), "/b");
}

TEST(RecentSorts, ForgetRemovesEveryEntryOfThePathOnly) {
  std::vector<RecentSort> sorts = {recentOf("/a", 1, 1), recentOf("/b", 1, 1),
                                   RecentSort{refOf({}), 0, 0, Date{}}};
  EXPECT_EQ(forgetting(sorts, "/nowhere"), sorts);
  EXPECT_EQ(forgetting(sorts, "/a").size(), 2u);
  // An entry without roots has the empty string as its key, so this removes that one alone and
  // keeps the other two in order.
  const auto withoutRootless = forgetting(sorts, "");
  ASSERT_EQ(withoutRootless.size(), 2u);
  EXPECT_EQ(withoutRootless[1].id(), "/b");
}

}  // namespace
}  // namespace vessik::app
