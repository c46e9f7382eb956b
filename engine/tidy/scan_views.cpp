#include "engine/tidy/scan_views.hpp"

#include <set>
#include <unordered_map>
#include <unordered_set>

namespace vessik::Tidy {

namespace {

void sortByRel(std::vector<TidyFile>& files) {
  sortPlain(files, [](const TidyFile& f) -> const std::string& { return f.rel; });
}

}  // namespace

TidyScan afterPlan(const TidyScan& scan, const TidyPlan& plan) {
  std::unordered_map<std::string, std::string> moves;
  for (const auto& move : plan.moves) moves.try_emplace(move.from, move.to);
  std::unordered_set<std::string> there;
  if (plan.mode == TidyMode::inPlace)
    there.insert(plan.alreadyThere.begin(), plan.alreadyThere.end());
  TidyScan out;
  out.root = plan.target;
  for (const auto& file : scan.files) {
    if (auto it = moves.find(file.rel); it != moves.end()) {
      TidyFile moved = file;
      moved.rel = it->second;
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

std::vector<std::pair<std::string, std::vector<TidyFile>>> folderGroups(const TidyScan& scan) {
  std::vector<std::pair<std::string, std::vector<TidyFile>>> groups;
  std::unordered_map<std::string, std::size_t> index;
  for (const auto& file : scan.files) {
    std::string folder(file.folder());
    auto [it, added] = index.try_emplace(folder, groups.size());
    if (added) groups.emplace_back(folder, std::vector<TidyFile>{});
    groups[it->second].second.push_back(file);
  }
  sortPlain(groups, [](const auto& g) -> const std::string& { return g.first; });
  return groups;
}

std::string dayKey(Date date, std::string_view timeZone) {
  return formatDate(date, "yyyy-MM-dd", timeZone, "en_US_POSIX");
}

namespace {

template <class Files, class Keep>
FolderDays countDays(const Files& files, std::string_view timeZone, Keep keep) {
  FolderDays out;
  std::set<std::string> seen;
  for (const auto& file : files) {
    if (!keep(file)) continue;
    ++out.files;
    if (file.date) seen.insert(dayKey(*file.date, timeZone));
  }
  out.days = static_cast<int>(seen.size());
  out.worthSplitting = out.files > 299 || (out.files >= 60 && out.days >= 3);
  return out;
}

}  // namespace

FolderDays days(const TidyScan& scan, std::string_view folder, std::string_view timeZone) {
  return countDays(scan.files, timeZone,
                   [&](const TidyFile& file) { return file.folder() == folder; });
}

FolderDays days(const std::vector<TidyFile>& files, std::string_view timeZone) {
  return countDays(files, timeZone, [](const TidyFile&) { return true; });
}

}  // namespace vessik::Tidy
