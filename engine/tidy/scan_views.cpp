#include "engine/tidy/scan_views.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vessik::Tidy {

namespace {

void sortByRel(std::vector<TidyFile>& files) {
  sortPlain(files, [](const TidyFile& f) -> const std::string& { return f.rel; });
}

/// A plan's moves by their source path, the first move of a path where several share one. An
/// open-addressing table of move numbers in one allocation: a plan of 100,000 moves is indexed
/// without a node per move. Valid while the plan lives.
class MovesBySource {
 public:
  explicit MovesBySource(const std::vector<TidyMove>& moves) : moves_(moves) {
    std::size_t size = 16;
    while (size < moves.size() * 2) size <<= 1;  // at most half full
    mask_ = size - 1;
    slots_.assign(size, Slot{});
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const std::size_t hash = std::hash<std::string_view>{}(moves[i].from);
      std::size_t at = hash & mask_;
      while (slots_[at].move != 0 && !matches(slots_[at], hash, moves[i].from))
        at = (at + 1) & mask_;
      if (slots_[at].move == 0) slots_[at] = Slot{i + 1, hash};
    }
  }

  /// The move from source, or null.
  const TidyMove* find(std::string_view source) const {
    const std::size_t hash = std::hash<std::string_view>{}(source);
    for (std::size_t at = hash & mask_; slots_[at].move != 0; at = (at + 1) & mask_) {
      if (matches(slots_[at], hash, source)) return &moves_[slots_[at].move - 1];
    }
    return nullptr;
  }

 private:
  struct Slot {
    std::size_t move = 0;  // the move's number plus one; 0 is an empty slot
    std::size_t hash = 0;
  };
  bool matches(const Slot& slot, std::size_t hash, std::string_view source) const {
    return slot.hash == hash && moves_[slot.move - 1].from == source;
  }

  const std::vector<TidyMove>& moves_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

TidyScan afterPlan(const TidyScan& scan, const TidyPlan& plan) {
  const MovesBySource moves(plan.moves);
  std::unordered_set<std::string> there;
  if (plan.mode == TidyMode::inPlace)
    there.insert(plan.alreadyThere.begin(), plan.alreadyThere.end());
  TidyScan out;
  out.root = plan.target;
  if (plan.mode == TidyMode::inPlace) out.rootId = plan.sourceId;
  for (const auto& file : scan.files) {
    if (const TidyMove* move = moves.find(file.rel)) {
      TidyFile moved = file;
      moved.rel = move->to;
      out.files.push_back(std::move(moved));
    } else if (there.count(file.rel)) {
      out.files.push_back(file);
    }
  }
  sortByRel(out.files);
  out.folders = plan.foldersAfter;
  return out;
}

TidyScan remapped(const TidyScan& scan, const std::map<std::string, std::string>& map) {
  TidyScan out = scan;
  for (auto& file : out.files) {
    if (auto it = map.find(file.rel); it != map.end()) file.rel = it->second;
  }
  sortByRel(out.files);
  return out;
}

namespace {

std::string_view folderOf(std::string_view rel) {
  const auto slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : rel.substr(0, slash);
}

/// Groups files by the folder where(file) gives (a view that outlives the call; none leaves the
/// file out), folders ascending.
template <class Where>
std::vector<FolderGroup> groupedBy(const TidyScan& scan, Where where) {
  std::vector<FolderGroup> groups;
  std::unordered_map<std::string_view, std::size_t> index;
  // A scan lists a folder's files mostly one after another: the folder of the file before is
  // checked first, without hashing.
  std::string_view lastFolder;
  std::size_t lastGroup = 0;
  for (const auto& file : scan.files) {
    const std::optional<std::string_view> folder = where(file);
    if (!folder) continue;
    if (groups.empty() || *folder != lastFolder) {
      auto [it, added] = index.try_emplace(*folder, groups.size());
      if (added) groups.push_back(FolderGroup{std::string(*folder), {}});
      lastFolder = *folder;
      lastGroup = it->second;
    }
    groups[lastGroup].files.push_back(&file);
  }
  sortPlain(groups, [](const FolderGroup& g) -> const std::string& { return g.folder; });
  return groups;
}

}  // namespace

std::vector<FolderGroup> folderGroups(const TidyScan& scan) {
  return groupedBy(
      scan, [](const TidyFile& file) -> std::optional<std::string_view> { return file.folder(); });
}

std::vector<FolderGroup> folderGroupsAfterPlan(const TidyScan& scan, const TidyPlan& plan) {
  // The same choices afterPlan makes, over views into the plan instead of copies.
  const MovesBySource moves(plan.moves);
  std::unordered_set<std::string_view> there;
  if (plan.mode == TidyMode::inPlace)
    there.insert(plan.alreadyThere.begin(), plan.alreadyThere.end());
  return groupedBy(scan, [&](const TidyFile& file) -> std::optional<std::string_view> {
    if (const TidyMove* move = moves.find(file.rel)) return folderOf(move->to);
    if (there.count(file.rel)) return file.folder();
    return std::nullopt;
  });
}

std::string dayKey(Date date, std::string_view timeZone) {
  return formatDate(date, "yyyy-MM-dd", timeZone, "en_US_POSIX");
}

namespace {

/// The zone as the date formatter makes it: empty is the process's zone, unknown is GMT. Made
/// once per thread and zone.
const icu::TimeZone& zoneNamed(std::string_view timeZone) {
  thread_local std::map<std::string, std::unique_ptr<icu::TimeZone>, std::less<>> zones;
  auto it = zones.find(timeZone);
  if (it == zones.end()) {
    std::unique_ptr<icu::TimeZone> zone(
        timeZone.empty()
            ? icu::TimeZone::createDefault()
            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                  icu::StringPiece(timeZone.data(), static_cast<std::int32_t>(timeZone.size())))));
    it = zones.emplace(std::string(timeZone), std::move(zone)).first;
  }
  return *it->second;
}

std::int64_t dayNumberIn(const icu::TimeZone& zone, Date date) {
  // Whole seconds, as the date formatter reads a date.
  const double ms = std::floor(date.secondsSince1970) * 1000.0;
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone.getOffset(ms, false, raw, dst, status);
  if (U_FAILURE(status)) raw = dst = 0;
  return static_cast<std::int64_t>(std::floor((ms + raw + dst) / 86'400'000.0));
}

}  // namespace

std::int64_t dayNumber(Date date, std::string_view timeZone) {
  return dayNumberIn(zoneNamed(timeZone), date);
}

namespace {

/// The days of the files fileOf gives for each element (null: not counted).
template <class Files, class FileOf>
FolderDays countDays(const Files& files, std::string_view timeZone, FileOf fileOf) {
  FolderDays out;
  const icu::TimeZone& zone = zoneNamed(timeZone);
  // Day numbers, not formatted day keys: the same count, without formatting every file's date.
  std::unordered_set<std::int64_t> seen;
  for (const auto& element : files) {
    const TidyFile* file = fileOf(element);
    if (!file) continue;
    ++out.files;
    if (file->date) seen.insert(dayNumberIn(zone, *file->date));
  }
  out.days = static_cast<int>(seen.size());
  out.worthSplitting = out.files > 299 || (out.files >= 60 && out.days >= 3);
  return out;
}

}  // namespace

FolderDays days(const TidyScan& scan, std::string_view folder, std::string_view timeZone) {
  return countDays(scan.files, timeZone,
                   [&](const TidyFile& file) { return file.folder() == folder ? &file : nullptr; });
}

FolderDays days(const std::vector<const TidyFile*>& files, std::string_view timeZone) {
  return countDays(files, timeZone, [](const TidyFile* file) { return file; });
}

}  // namespace vessik::Tidy
