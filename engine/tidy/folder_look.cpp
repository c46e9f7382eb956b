#include "engine/tidy/folder_look.hpp"

#include <map>
#include <set>
#include <vector>

#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool isPackageFolder(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension;
  for (char c : name.substr(dot + 1))
    extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return Tidy::packageExtensions().count(extension) > 0;
}

}  // namespace

std::optional<std::string> folderMonthKey(std::string_view name) {
  // Four digits, a hyphen, one or two digits, then the end or a non-digit and anything after.
  if (name.size() < 6 || !digit(name[0]) || !digit(name[1]) || !digit(name[2]) || !digit(name[3]) ||
      name[4] != '-' || !digit(name[5]))
    return std::nullopt;
  std::size_t end = 6;
  if (end < name.size() && digit(name[end])) ++end;
  if (end < name.size() && digit(name[end])) return std::nullopt;
  int month = 0;
  for (std::size_t i = 5; i < end; ++i) month = month * 10 + (name[i] - '0');
  if (month < 1 || month > 12) return std::nullopt;
  return std::string(name.substr(0, 4)) + "-" + std::to_string(month);
}

FolderLook FolderLook::of(const std::filesystem::path& url, int cap) {
  FolderLook look;
  look.url = url;
  std::map<std::string, std::set<std::string>> months;
  // Folders still to list, depth first; the top one is url itself.
  std::vector<std::pair<std::filesystem::path, bool>> pending{{url, true}};
  bool full = false;
  while (!pending.empty() && !full) {
    // Plain names, not a structured binding: the lambda below captures them (clang 14, which
    // builds the fuzz targets, cannot capture a binding).
    const std::filesystem::path folder = std::move(pending.back().first);
    const bool top = pending.back().second;
    pending.pop_back();
    std::vector<std::filesystem::path> inner;
    forEachEntry(folder, top ? FolderLink::follow : FolderLink::refuse,
                 [&](std::string_view name, EntryType type) {
                   if (look.files + look.folders > cap) {
                     full = true;
                     return false;
                   }
                   if (name.front() == '.') return true;  // hidden, with all it holds
                   if (type == EntryType::folder && !isPackageFolder(name)) {
                     ++look.folders;
                     if (auto key = folderMonthKey(name)) months[*key].insert(std::string(name));
                     inner.push_back(folder / std::string(name));
                     return true;
                   }
                   // Plain files, packages, links and entries of unknown type are files.
                   ++look.files;
                   if (top) ++look.loose;
                   return true;
                 });
    // Listed in reverse so the walk goes down in listing order.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) pending.push_back({*it, false});
  }
  for (const auto& [key, names] : months)
    if (names.size() > 1) look.overlapping += static_cast<int>(names.size());
  return look;
}

std::optional<std::string> FolderLook::summary() const {
  std::optional<std::string> loosePart, overlapPart;
  if (loose >= 20 && static_cast<long long>(loose) * 10 >= files)
    loosePart = groupedInteger(loose) + " files sit loose at the top";
  if (overlapping > 0) overlapPart = groupedInteger(overlapping) + " month folders overlap";
  if (loosePart && overlapPart) return *loosePart + ", and " + *overlapPart + ".";
  if (loosePart) return *loosePart + ".";
  if (overlapPart) return *overlapPart + ".";
  return std::nullopt;
}

}  // namespace vessik
