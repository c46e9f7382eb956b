/*
 * Turns files with chosen folders into a plan of names, reading the target but changing nothing on
 * disk. buildPlan groups files into bundles, settles on their own those that already stand under
 * their plain name, and gives the rest to Builder, which finds one number for the whole group. The
 * set of claimed paths links these steps: each name given out is claimed at once, so later bundles
 * see it although no file has moved yet. The order of bundles therefore decides who gets the plain
 * name. The folder counts come last, from the finished lists.
 */
#include "engine/tidy/plan_builder.hpp"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/store/file_identity.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/tidy/tidy_file_ops.hpp"

namespace vessik::Tidy {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maxUtf16Units = 252;
constexpr std::size_t maxNameBytes = 235;
constexpr int lastNumber = 9999;

// Counts without converting: a two-byte "é" gives 1 and a four-byte emoji gives 2. The text must
// be valid UTF-8.
std::size_t utf16Units(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xc0) != 0x80) ++units;  // a code point starts here
    if ((c & 0xf8) == 0xf0) ++units;  // four-byte sequences need a surrogate pair
  }
  return units;
}

/// Keeps the prefix, a user setting, from adding a folder level or an empty name.
std::string safePrefix(std::string prefix) {
  for (char& c : prefix) {
    if (c == '/' || c == '\0') c = '-';
  }
  return prefix;
}

// A file still waiting for a free name. entry points into the planned list, which must outlive it;
// base already has its prefix and any cut, and a number goes between base and ext.
struct Pending {
  const PlannedFile* entry;
  std::string base;
  std::string ext;
};

// The state of one planning run. Paths are relative to target, and a name counts as taken when it
// is claimed here or stands on disk.
struct Builder {
  const TidyScan& scan;
  const fs::path& target;
  TidyMode mode;
  // Lower case makes "A.JPG" and "a.jpg" collide even on a drive that would keep both.
  std::set<std::string> claimed;  // lower-cased target paths
  std::vector<TidyMove> moves;
  std::vector<std::string> alreadyThere;
  std::vector<TidyMove> alreadyThereAt;
  std::vector<TidySkip> skipped;
  std::vector<std::string> shortened;
  std::set<std::string> newFolders;

  bool isClaimed(const std::string& path) const { return claimed.count(lowercased(path)) > 0; }
  void claim(const std::string& path) { claimed.insert(lowercased(path)); }
  bool existsInTarget(const std::string& path) const { return itemExists(target / path); }

  bool isNameFree(const std::string& folder, const Pending& p, const std::string& suffix) const {
    std::string path = joinPath(folder, p.base + suffix + p.ext);
    return !isClaimed(path) && !existsInTarget(path);
  }

  // A claimed path never matches, since it already answers for another file of this plan. Sizes
  // are compared first, so contents are read only when they agree.
  bool isAlreadyThere(const std::string& folder, const Pending& p,
                      const std::string& suffix) const {
    std::string path = joinPath(folder, p.base + suffix + p.ext);
    if (isClaimed(path)) return false;
    fs::path there = target / path;
    return fileSize(there) == p.entry->file.size && sameContent(there, p.entry->file, scan.root);
  }

  // In place the duplicate is skipped and stays where it is. For a copy it counts as already
  // there, and the pair of paths is kept as a move record.
  void recordDuplicate(const TidyFile& file, const std::string& of) {
    if (mode == TidyMode::inPlace) {
      skipped.push_back(TidySkip{file.rel, TidySkipReason::duplicate, file.size, of});
    } else {
      alreadyThere.push_back(file.rel);
      alreadyThereAt.push_back(moveOf(file, of, TidyMove::Kind::placed));
    }
  }

  static TidyMove moveOf(const TidyFile& file, std::string to, TidyMove::Kind kind) {
    TidyMove move;
    move.from = file.rel;
    move.to = std::move(to);
    move.size = file.size;
    move.kind = kind;
    move.sha256 = file.sha256;
    move.date = file.date;
    move.camera = file.camera;
    return move;
  }

  // Expects the caller to have found every name free under suffix; it checks nothing itself.
  void place(const std::string& folder, const std::vector<Pending>& pending,
             const std::string& suffix) {
    for (const auto& p : pending) {
      const TidyFile& file = p.entry->file;
      std::string to = joinPath(folder, p.base + suffix + p.ext);
      claim(to);
      moves.push_back(moveOf(file, to,
                             p.entry->kind == TidyMove::Kind::undated ? TidyMove::Kind::undated
                             : suffix.empty()                         ? TidyMove::Kind::placed
                                                                      : TidyMove::Kind::numbered));
    }
    // Climbs until a folder is known or exists. For "2024/2024-03" with neither present both are
    // recorded; with "2024" on disk only the inner one is. Stopping at a recorded folder is
    // enough, because its parents were handled with it.
    std::string walk = folder;
    while (!walk.empty()) {
      if (newFolders.count(walk) || existsInTarget(walk)) break;
      newFolders.insert(walk);
      walk = std::string(parentPath(walk));
    }
  }

  /// A group a copy cut short left in part under suffix (some of its files there with their
  /// bytes, the others' names free): the files there count as already there, the others go beside
  /// them, so the group stays whole under one number. False, changing nothing, otherwise.
  bool settleSplit(const std::string& folder, const std::vector<Pending>& pending,
                   const std::string& suffix) {
    // This first pass only looks. Claiming here would leave names taken when a later file makes
    // the group fail.
    std::vector<bool> there(pending.size(), false);
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (isNameFree(folder, pending[i], suffix)) continue;
      if (!isAlreadyThere(folder, pending[i], suffix)) return false;
      there[i] = true;
    }
    std::vector<Pending> rest;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (!there[i]) {
        rest.push_back(pending[i]);
        continue;
      }
      std::string path = joinPath(folder, pending[i].base + suffix + pending[i].ext);
      claim(path);
      recordDuplicate(pending[i].entry->file, path);
    }
    place(folder, rest, suffix);
    return true;
  }

  // Gives the whole group one suffix so that siblings keep matching names. If only A.MOV is taken,
  // A.HEIC and A.MOV become A_2.HEIC and A_2.MOV. Numbers are tried upwards, and the first that is
  // free or already holds the group ends the search.
  void settle(const std::string& folder, const std::vector<Pending>& pending) {
    auto allFree = [&](const std::string& suffix) {
      for (const auto& p : pending) {
        if (!isNameFree(folder, p, suffix)) return false;
      }
      return true;
    };
    if (allFree("")) return place(folder, pending, "");
    for (int n = 2; n <= lastNumber; ++n) {
      std::string suffix = "_" + std::to_string(n);
      if (allFree(suffix)) return place(folder, pending, suffix);
      bool allThere = true;
      for (const auto& p : pending) {
        if (!isAlreadyThere(folder, p, suffix)) {
          allThere = false;
          break;
        }
      }
      // The group was placed under this number before. Recording it here keeps a repeated tidy
      // from adding the same files again as "_3".
      if (allThere) {
        for (const auto& p : pending) {
          std::string path = joinPath(folder, p.base + suffix + p.ext);
          claim(path);
          recordDuplicate(p.entry->file, path);
        }
        return;
      }
      if (mode == TidyMode::copy && settleSplit(folder, pending, suffix)) return;
    }
    logf("tidy plan finds no free number for {} in {}", pending.front().entry->file.rel, folder);
  }
};

// Shortens only the base, one character at a time, and leaves the extension whole. Gives none when
// nothing of the base would remain, so no name is ever just an extension.
std::optional<std::string> cutToFit(std::string base, std::string_view ext) {
  while (!nameFits(base, ext)) {
    if (base.empty()) return std::nullopt;
    base = dropLastCharacter(base);
  }
  if (base.empty()) return std::nullopt;
  return base;
}

}  // namespace

// Both limits must hold. A hundred three-byte characters are only 100 units but 300 bytes, so the
// byte limit refuses them.
bool nameFits(std::string_view base, std::string_view ext) {
  return utf16Units(base) + utf16Units(ext) <= maxUtf16Units &&
         base.size() + ext.size() <= maxNameBytes;
}

std::string dropLastCharacter(std::string_view text) {
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Cuts at character boundaries as a reader sees them, so "e" with a combining accent goes as
  // one.
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int32_t end = u.length();
  int32_t cut = end - 1;
  if (U_SUCCESS(status)) {
    it->setText(u);
    cut = it->preceding(end);
    if (cut == icu::BreakIterator::DONE) cut = 0;
  } else {
    // Without an iterator, steps back one code point, which still never splits a surrogate pair.
    cut = u.moveIndex32(end, -1);
  }
  std::string out;
  u.tempSubString(0, cut).toUTF8String(out);
  return out;
}

TidyPlan buildPlan(const std::vector<PlannedFile>& planned, const TidyScan& scan,
                   const fs::path& target, TidyMode mode, std::string_view scope,
                   const PrefixRule& prefixRule) {
  // Filled by position, so this list must follow the order of Builder's fields. The scan's own
  // skips come first and duplicates are added to them.
  Builder b{scan, target, mode, {}, {}, {}, {}, scan.skipped, {}, {}};

  // Bundles: same target folder, same source folder, same stem up to letter case.
  std::vector<std::vector<const PlannedFile*>> bundles;
  // Maps a key to a position in bundles, which keeps them in the order of planned rather than of
  // the keys. A position also stays valid while the vector grows.
  std::map<std::string, std::size_t> bundleIndex;
  for (const auto& entry : planned) {
    std::string key = entry.folder + "|" + entry.file.siblingKey();
    auto [it, added] = bundleIndex.try_emplace(key, bundles.size());
    if (added) bundles.emplace_back();
    bundles[it->second].push_back(&entry);
  }

  auto prefixOf = [&](const TidyFile& file) {
    return prefixRule ? safePrefix(prefixRule(file)) : std::string();
  };
  // Leaves a stem that already has the prefix in any letter case: with "Trip_", "trip_01" stays as
  // it is, so tidying again does not stack prefixes. An empty prefix always matches.
  auto keepsStem = [](const std::string& stem, const std::string& prefix) {
    return startsWith(uppercased(stem), uppercased(prefix));
  };

  if (mode == TidyMode::inPlace) {
    // Files already where they belong hold their names before anything else is placed.
    for (const auto& entry : planned) {
      auto parts = splitFileName(entry.file.name());
      std::string prefix = prefixOf(entry.file);
      std::string name = keepsStem(parts.stem, prefix) ? std::string(entry.file.name())
                                                       : prefix + parts.stem + parts.ext;
      // The claim also keeps isAlreadyThere from matching another file's numbered name against a
      // file that stays put.
      if (joinPath(entry.folder, name) == entry.file.rel) b.claim(entry.file.rel);
    }
  }

  for (const auto& bundle : bundles) {
    const std::string& folder = bundle.front()->folder;
    std::vector<Pending> pending;
    for (const PlannedFile* entry : bundle) {
      const TidyFile& file = entry->file;
      auto parts = splitFileName(file.name());
      std::string prefix = prefixOf(file);
      std::string base = keepsStem(parts.stem, prefix) ? parts.stem : prefix + parts.stem;
      if (!nameFits(base, parts.ext)) {
        auto cut = cutToFit(base, parts.ext);
        if (!cut) {
          logf("tidy plan cannot fit the name of {}", file.rel);
          continue;
        }
        b.shortened.push_back(file.rel);
        base = *cut;
      }
      std::string newPath = joinPath(folder, base + parts.ext);
      if (mode == TidyMode::inPlace && newPath == file.rel) {
        b.alreadyThere.push_back(file.rel);
        continue;
      }
      fs::path there = target / newPath;
      // In place, a claimed name may belong to a file that stays, and equal content there is a
      // true duplicate. For a copy, a claimed name already answers for an earlier source file, so
      // a second identical file goes on to get a number.
      if (b.existsInTarget(newPath) && (mode == TidyMode::inPlace || !b.isClaimed(newPath)) &&
          fileSize(there) == file.size && sameContent(there, file, scan.root)) {
        if (mode == TidyMode::copy) b.claim(newPath);
        b.recordDuplicate(file, newPath);
        continue;
      }
      pending.push_back(Pending{entry, base, parts.ext});
    }
    // Files settled above are no longer waiting. When a copy stopped after A.HEIC, only A.MOV is
    // left, and it takes its plain name beside it if that is free.
    if (!pending.empty()) b.settle(folder, pending);
  }

  std::set<std::string> before;
  for (const auto& file : scan.files) before.emplace(parentPath(file.rel));
  for (const auto& skip : scan.skipped) before.emplace(parentPath(skip.rel));

  std::set<std::string> after;
  for (const auto& move : b.moves) after.emplace(parentPath(move.to));
  if (mode == TidyMode::inPlace) {
    for (const auto& rel : b.alreadyThere) after.emplace(parentPath(rel));
    std::unordered_set<std::string> moved;
    for (const auto& move : b.moves) moved.insert(move.from);
    for (const auto& file : scan.files) {
      if (moved.count(file.rel)) continue;
      std::string_view parent = parentPath(file.rel);
      // An unmoved file keeps its folder in the count. With scope "Trips", "Trips/a.jpg" adds
      // "Trips" but "Other/b.jpg" adds nothing.
      if (scope.empty() || parent == scope) after.emplace(parent);
    }
  } else {
    // For a copy these are source paths, so their parents would be source folders. The target
    // folder has to be looked up in planned.
    for (const auto& rel : b.alreadyThere) {
      for (const auto& entry : planned) {
        if (entry.file.rel == rel) {
          after.insert(entry.folder);
          break;
        }
      }
    }
  }

  TidyPlan plan;
  plan.source = scan.root;
  plan.sourceId = scan.rootId;
  plan.target = target;
  plan.mode = mode;
  // Unlike the sorted lists below, moves stay in bundle order, with siblings next to each other.
  // The builder's lists are emptied from here on, so the folder sets above must be complete by
  // now.
  plan.moves = std::move(b.moves);
  // Covers every planned file, including those that get no move.
  for (const auto& entry : planned) plan.scannedDates.emplace(entry.file.rel, entry.file.fileDate);
  plan.alreadyThere = std::move(b.alreadyThere);
  sortPlain(plan.alreadyThere, [](const std::string& s) -> const std::string& { return s; });
  plan.alreadyThereAt = std::move(b.alreadyThereAt);
  sortPlain(plan.alreadyThereAt, [](const TidyMove& m) -> const std::string& { return m.from; });
  plan.skipped = std::move(b.skipped);
  sortPlain(plan.skipped, [](const TidySkip& s) -> const std::string& { return s.rel; });
  plan.shortened = std::move(b.shortened);
  plan.newFolders.assign(b.newFolders.begin(), b.newFolders.end());
  sortPlain(plan.newFolders, [](const std::string& s) -> const std::string& { return s; });
  plan.foldersBefore = static_cast<int>(foldersInScope(before, scope).size());
  plan.foldersAfter = static_cast<int>(after.size());
  plan.scope = std::string(scope);
  return plan;
}

}  // namespace vessik::Tidy
