// What a copy holds of the items' sizes, looked up by fingerprint, name or hash: the first entry in
// manifest order, entries packed and shared rather than copied.

#include "engine/backup/plan/held_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "backup/plan/plan_fixtures.hpp"
#include "engine/backup/store/manifest_cache.hpp"

using namespace vessik;
using namespace vessik::test::plan;

namespace {

ManifestEntry hashed(std::string path, std::int64_t size, std::string name, char sha,
                     std::optional<std::string> fingerprint = std::nullopt) {
  ManifestEntry e = entry(std::move(path), size, std::move(name), std::move(fingerprint));
  e.sha256 = std::string(64, sha);
  return e;
}

}  // namespace

TEST(HeldFiles, LooksUpTheFirstEntryOfTheSizeByFingerprintNameOrHash) {
  HeldFiles held;
  held.add(hashed("a/IMG_1.JPG", 100, "IMG_1.JPG", 'a'));
  held.add(hashed("b/IMG_1.JPG", 100, "IMG_1.JPG", 'b'));
  held.add(hashed("c/IMG_1.JPG", 200, "IMG_1.JPG", 'a'));
  held.add(hashed("d/P.HEIC", 100, "P.HEIC", 'c', "fp-1"));
  held.add(hashed("e/P.HEIC", 100, "P.HEIC", 'a', "fp-1"));

  struct Case {
    const char* name;
    std::int64_t size;
    std::optional<std::string> fingerprint;
    std::string fileName;
    std::vector<std::string> lookalikes;
  };
  const std::vector<Case> cases = {
      {"by name, in manifest order",
       100,
       std::nullopt,
       "IMG_1.JPG",
       {"a/IMG_1.JPG", "b/IMG_1.JPG"}},
      {"another size", 300, std::nullopt, "IMG_1.JPG", {}},
      {"another name", 100, std::nullopt, "IMG_2.JPG", {}},
      // Entries with a fingerprint are compared by it, the others by name.
      {"a fingerprint matches", 100, "fp-1", "P.HEIC", {"d/P.HEIC", "e/P.HEIC"}},
      {"a fingerprint matches none", 100, "fp-2", "P.HEIC", {}},
      {"a fingerprint, an entry without one",
       100,
       "fp-9",
       "IMG_1.JPG",
       {"a/IMG_1.JPG", "b/IMG_1.JPG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(held.lookalikes(c.size, c.fingerprint, c.fileName, 10), c.lookalikes);
    EXPECT_EQ(held.seemsToHold(c.size, c.fingerprint, c.fileName), !c.lookalikes.empty());
  }
  EXPECT_EQ(held.lookalikes(100, std::nullopt, "IMG_1.JPG", 1),
            std::vector<std::string>{"a/IMG_1.JPG"});

  ASSERT_TRUE(held.withHash(100, std::string(64, 'a')));
  EXPECT_EQ(held.withHash(100, std::string(64, 'a'))->path, "a/IMG_1.JPG");
  EXPECT_EQ(held.withHash(200, std::string(64, 'a'))->path, "c/IMG_1.JPG");
  EXPECT_FALSE(held.withHash(300, std::string(64, 'a')));
  EXPECT_FALSE(held.withHash(100, std::string(64, 'z')));
  ASSERT_TRUE(held.withFingerprint(100, "fp-1"));
  EXPECT_EQ(held.withFingerprint(100, "fp-1")->path, "d/P.HEIC");
  EXPECT_EQ(held.withFingerprint(100, "fp-1")->sha256, std::string(64, 'c'));
  EXPECT_FALSE(held.withFingerprint(200, "fp-1"));
  EXPECT_TRUE(held.holdsSize(200));
  EXPECT_FALSE(held.holdsSize(300));
}

TEST(HeldFiles, ManyEntriesOfOneSizeAndNameAreAllFoundAndSharedPartsStayShared) {
  // A counter that wrapped: thousands of entries of one size, ten of each name, read from a
  // manifest the cache holds; then the run adds its own.
  auto part = std::make_shared<PackedEntries>();
  std::vector<std::uint32_t> positions;
  for (int i = 0; i < 5000; ++i) {
    part->add(hashed(fmt::format("{}/IMG_{:04}.JPG", i % 10, i / 10), 4096,
                     fmt::format("IMG_{:04}.JPG", i / 10), 'a'));
    part->add(hashed("other-size", 1, "IMG_0000.JPG", 'a'));
    positions.push_back(static_cast<std::uint32_t>(2 * i));
  }
  HeldFiles held;
  held.addShared(part, positions);
  EXPECT_EQ(held.count(), 5000u);
  EXPECT_EQ(held.lookalikes(4096, std::nullopt, "IMG_0123.JPG", 100).size(), 10u);
  EXPECT_EQ(held.lookalikes(4096, std::nullopt, "IMG_0123.JPG", 100).front(), "0/IMG_0123.JPG");
  EXPECT_EQ(held.withHash(4096, std::string(64, 'a'))->path, "0/IMG_0000.JPG");
  EXPECT_FALSE(held.holdsSize(1)) << "only the positions given are held";
  EXPECT_EQ(part.use_count(), 2) << "the part is shared, not copied";

  // A copy of the value and the value each see only their own additions.
  HeldFiles copy = held;
  held.add(hashed("new/A.JPG", 4096, "A.JPG", 'n'));
  copy.add(hashed("new/B.JPG", 4096, "B.JPG", 'm'));
  EXPECT_TRUE(held.seemsToHold(4096, std::nullopt, "A.JPG"));
  EXPECT_FALSE(held.seemsToHold(4096, std::nullopt, "B.JPG"));
  EXPECT_TRUE(copy.seemsToHold(4096, std::nullopt, "B.JPG"));
  EXPECT_FALSE(copy.seemsToHold(4096, std::nullopt, "A.JPG"));
  EXPECT_EQ(held.count(), 5001u);
  EXPECT_EQ(held.entriesOfSize(4096).back().path, "new/A.JPG");
  EXPECT_FALSE(held == copy);
}

TEST(HeldFiles, EntriesAManifestWriteTookAreHeldThroughItsPartAndStillFound) {
  // The run copies in the files it places, then writes them to the manifest, whose packed part
  // (kept by the manifest cache) holds them from then on: one copy of each, not two.
  auto archive = std::make_shared<PackedEntries>();
  archive->add(hashed("old/IMG_1.JPG", 100, "IMG_1.JPG", 'o'));
  HeldFiles held;
  held.addShared(archive, {0});
  ManifestEntry first = hashed("new/IMG_1.JPG", 100, "IMG_1.JPG", 'a');
  first.captureDate = Date{1000.25};  // a file's time: the manifest keeps whole seconds
  const ManifestEntry known = hashed("new/KNOWN.JPG", 100, "KNOWN.JPG", 'k');
  const ManifestEntry last = hashed("new/P.HEIC", 100, "P.HEIC", 'p', "fp-1");
  for (const ManifestEntry& e : {first, known, last}) held.add(e);

  // What the write took: the manifest held one entry already (it takes no second), and the write
  // carried an entry of a size no item has.
  const ManifestEntry otherSize = hashed("x/OTHER.JPG", 7, "OTHER.JPG", 'x');
  const std::vector<const ManifestEntry*> took = {&otherSize, &first, &last};
  std::shared_ptr<const PackedEntries> part = manifest_cache::packedAsRead(took);
  held.adopt(part);
  EXPECT_EQ(part.use_count(), 2) << "held through the part";

  EXPECT_EQ(held.count(), 4u);
  EXPECT_EQ(held.lookalikes(100, std::nullopt, "IMG_1.JPG", 10),
            (std::vector<std::string>{"old/IMG_1.JPG", "new/IMG_1.JPG"}));
  // Among the entries held before the run's own: those only, however the part took them.
  const auto pathsAmong = [&](std::string_view name, std::optional<std::string> fingerprint,
                              std::size_t among) {
    std::vector<std::string> paths;
    held.eachLookalike(100, fingerprint, name, 10, among,
                       [&](std::string_view, std::string_view path) { paths.emplace_back(path); });
    return paths;
  };
  EXPECT_EQ(pathsAmong("IMG_1.JPG", std::nullopt, 1), std::vector<std::string>{"old/IMG_1.JPG"});
  EXPECT_EQ(pathsAmong("IMG_1.JPG", std::nullopt, 4),
            (std::vector<std::string>{"old/IMG_1.JPG", "new/IMG_1.JPG"}));
  EXPECT_EQ(pathsAmong("P.HEIC", "fp-1", 1), std::vector<std::string>{});
  EXPECT_EQ(pathsAmong("P.HEIC", "fp-1", 4), std::vector<std::string>{"new/P.HEIC"});
  EXPECT_EQ(held.withHash(100, std::string(64, 'a'))->path, "new/IMG_1.JPG");
  EXPECT_EQ(held.withHash(100, std::string(64, 'k'))->path, "new/KNOWN.JPG");
  EXPECT_EQ(held.withFingerprint(100, "fp-1")->path, "new/P.HEIC");
  EXPECT_FALSE(held.holdsSize(7));
  const std::vector<ManifestEntry> all = held.entriesOfSize(100);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].captureDate.secondsSince1970, 1000) << "as the part holds it";
  EXPECT_EQ(all[2], known) << "kept whole: the part lacks it";
  EXPECT_EQ(all[3], last);

  // Later additions join as before, and a second write's part takes them over too.
  const ManifestEntry later = hashed("new/IMG_2.JPG", 100, "IMG_2.JPG", 'b');
  held.add(later);
  std::shared_ptr<const PackedEntries> second = manifest_cache::packedAsRead({&later});
  held.adopt(second);
  EXPECT_EQ(second.use_count(), 2);
  EXPECT_EQ(held.withHash(100, std::string(64, 'b'))->path, "new/IMG_2.JPG");
  EXPECT_EQ(held.count(), 5u);

  // The memory of a part a write took over is filled again by the next additions; a copy of the
  // index made meanwhile shares it, and neither then sees what the other adds.
  HeldFiles copy = held;
  const ManifestEntry mine = hashed("new/IMG_3.JPG", 100, "IMG_3.JPG", 'c');
  const ManifestEntry theirs = hashed("new/IMG_4.JPG", 100, "IMG_4.JPG", 'd');
  for (int round = 0; round < 2; ++round) {
    held.add(mine);
    copy.add(theirs);
    EXPECT_EQ(held.withHash(100, std::string(64, 'c'))->path, "new/IMG_3.JPG");
    EXPECT_FALSE(held.withHash(100, std::string(64, 'd')));
    EXPECT_EQ(copy.withHash(100, std::string(64, 'd'))->path, "new/IMG_4.JPG");
    EXPECT_FALSE(copy.withHash(100, std::string(64, 'c')));
    EXPECT_EQ(held.entriesOfSize(100).back(), mine);
    EXPECT_EQ(copy.entriesOfSize(100).back(), theirs);
    held.adopt(manifest_cache::packedAsRead({&mine}));
    copy.adopt(manifest_cache::packedAsRead({&theirs}));
  }
  EXPECT_EQ(held.count(), 7u);
  EXPECT_EQ(copy.count(), 7u);
}

TEST(HeldFiles, RoomMadeAheadKeepsEveryEntryFoundBeforeAndPastIt) {
  // Entries read from a manifest, room made for some keys, then more entries than the room holds:
  // every entry is found by its hash, its name and its fingerprint, whatever the index's size.
  struct Case {
    const char* name;
    int held;
    std::size_t room;
    int added;
  };
  const std::vector<Case> cases = {
      {"room on an empty index", 0, 100, 50},
      {"room smaller than what is held", 300, 4, 10},
      {"room for every entry added", 1000, 4000, 1000},
      {"far past the room", 100, 10, 700},
      {"no room asked", 200, 0, 200},
  };
  const auto made = [](int i) {
    std::optional<std::string> fingerprint;
    if (i % 3 == 0) fingerprint = fmt::format("fp-{}", i);
    ManifestEntry e = hashed(fmt::format("{}/IMG_{:05}.JPG", i % 7, i), 4096,
                             fmt::format("IMG_{:05}.JPG", i), 'a', fingerprint);
    e.sha256 = fmt::format("{:064}", i);
    return e;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto part = std::make_shared<PackedEntries>();
    std::vector<std::uint32_t> positions;
    for (int i = 0; i < c.held; ++i) {
      part->add(made(i));
      positions.push_back(static_cast<std::uint32_t>(i));
    }
    HeldFiles held;
    held.addShared(part, positions);
    held.reserve(c.room);
    for (int i = c.held; i < c.held + c.added; ++i) held.add(made(i));
    ASSERT_EQ(held.count(), static_cast<std::size_t>(c.held + c.added));
    for (int i = 0; i < c.held + c.added; ++i) {
      const ManifestEntry e = made(i);
      const std::optional<HeldEntry> byHash = held.withHash(4096, e.sha256);
      ASSERT_TRUE(byHash) << i;
      EXPECT_EQ(byHash->path, e.path) << i;
      EXPECT_EQ(held.lookalikes(4096, e.fingerprint, e.originalName, 10),
                std::vector<std::string>{e.path})
          << i;
      if (e.fingerprint) {
        EXPECT_EQ(held.withFingerprint(4096, *e.fingerprint)->path, e.path) << i;
      }
    }
    EXPECT_FALSE(held.withHash(4096, std::string(64, 'z')));
  }
}
