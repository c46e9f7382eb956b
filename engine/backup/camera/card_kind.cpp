/*
 * Works out which camera preset fits a mounted card from names and entry types alone. The first
 * test that matches wins, so their order decides a card that fits two: fixed folders come first,
 * then names at the root, then recorder folders judged by their wav files. The root is listed
 * once, and that sorted list feeds the later tests. A card that matches nothing, or a failed
 * allocation, gives no answer.
 */
#include "engine/backup/camera/card_kind.hpp"

#include <algorithm>
#include <initializer_list>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "engine/backup/camera/file_names.hpp"
#include "engine/backup/store/folder_entries.hpp"
#include "engine/core/regex.hpp"
#include "engine/core/text.hpp"

namespace vessik {

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The first listingLimit visible names in plain string order. Only that many are held, however
// large the folder: a max-heap keyed by the composed form drops the largest as it goes.
Names listNames(const fs::path& folder, FolderLink link = FolderLink::refuse) {
  using Keyed = std::pair<std::string, std::string>;  // NFC form, name
  std::priority_queue<Keyed> smallest;
  forEachEntry(folder, link, [&](std::string_view name, EntryType) {
    if (startsWith(name, ".")) return true;
    Keyed keyed{nfc(name), std::string(name)};
    // The heap's top is the largest name held. Once the limit is reached, a new name gets in only
    // by being smaller than that top, which it replaces.
    if (smallest.size() < CardKind::listingLimit) {
      smallest.push(std::move(keyed));
    } else if (keyed < smallest.top()) {
      smallest.pop();
      smallest.push(std::move(keyed));
    }
    return true;
  });
  Names names(smallest.size());
  // The heap gives up its largest first, so the list is filled from the back and ends ascending:
  // holding a, b and c, it pops c into the last slot, then b, then a.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    *it = smallest.top().second;
    smallest.pop();
  }
  return names;
}

// A folder below root along fixed components, none of them a link.
bool isFolderAt(const fs::path& root, std::initializer_list<const char*> components) {
  fs::path path = root;
  // Every step is checked, not just the last: for PRIVATE and M4ROOT, a link at PRIVATE would not
  // show in the type of PRIVATE/M4ROOT.
  for (const char* component : components) {
    path /= component;
    if (entryType(path) != EntryType::folder) return false;
  }
  return true;
}

bool isFolder(const fs::path& path) { return entryType(path) == EntryType::folder; }

std::string extensionOf(std::string_view name) { return lowercased(fileExtension(name)); }

struct CardPatterns {
  std::optional<Regex> reel = Regex::make(R"(^[A-Z]\d{3}R[0-9A-Z]{3}$)");
  std::optional<Regex> sixDigits = Regex::make(R"(^\d{6}$)");
  // Searched for within a name, not matched whole: "_Tr1.wav" may follow other text, while
  // "T01.wav" has to start the name.
  std::optional<Regex> take = Regex::make(R"((_Tr\d+|^T\d+)\.wav$)", /*ignoreCase=*/true);
};

const CardPatterns& patterns() {
  static const CardPatterns p;
  return p;
}

// A pattern that could not be made is empty and matches nothing, so only the tests that use it
// drop out.
bool matchesWhole(const std::optional<Regex>& regex, std::string_view text) {
  return regex && regex->matchesWhole(text);
}

CardKind kind(const CameraPreset& preset) { return CardKind{preset}; }

// Take names of a recorder folder: its own wav files and those one folder further down.
Names takeNames(const fs::path& folder) {
  Names takes;
  for (const std::string& name : listNames(folder)) {
    if (extensionOf(name) == "wav") {
      takes.push_back(name);
    } else if (isFolder(folder / name)) {
      for (const std::string& inner : listNames(folder / name)) {
        if (extensionOf(inner) == "wav") takes.push_back(inner);
      }
    }
  }
  return takes;
}

// A folder counts only when it yields wav takes. A name starting with FOLDER or ZOOM then settles
// it; six digits do not, so the take names must decide, and if they cannot, the next folder is
// tried.
std::optional<CardKind> recorderKind(const fs::path& root, const Names& names) {
  const CardPatterns& p = patterns();
  for (const std::string& name : names) {
    if (!isFolder(root / name)) continue;
    std::string upper = uppercased(name);
    bool namedByMaker = startsWith(upper, "FOLDER") || startsWith(upper, "ZOOM");
    if (!namedByMaker && !matchesWhole(p.sixDigits, name)) continue;
    Names takes = takeNames(root / name);
    if (takes.empty()) continue;
    if (namedByMaker) return kind(CameraPreset::zoom());
    auto any = [&](auto&& test) { return std::any_of(takes.begin(), takes.end(), test); };
    if (any([](const std::string& t) { return startsWith(uppercased(t), "ZOOM"); })) {
      return kind(CameraPreset::zoom());
    }
    if (any([&](const std::string& t) { return p.take && p.take->found(t); })) {
      return kind(isFolderAt(root, {"SETTINGS"}) ? CameraPreset::zoom() : CameraPreset::recorder());
    }
  }
  return std::nullopt;
}

std::optional<CardKind> detectKind(const fs::path& root) {
  // Anything of that name marks a backup copy, even a folder or a dangling link.
  if (itemExists(root / "vessik-manifest.json")) return std::nullopt;
  // Comes before the AVCHD test, so a card with both folders under PRIVATE is answered as sony.
  if (isFolderAt(root, {"PRIVATE", "M4ROOT"})) return kind(CameraPreset::sony());
  if (isFolderAt(root, {"PRIVATE", "AVCHD"})) return kind(CameraPreset::avchd());
  if (isFolderAt(root, {"CONTENTS"})) {
    for (const std::string& name : listNames(root / "CONTENTS")) {
      if (startsWith(uppercased(name), "CLIPS")) return kind(CameraPreset::canonCinema());
    }
  }
  // Only the root itself may be reached through a link; the other listings keep the default,
  // refuse.
  const Names names = listNames(root, FolderLink::follow);
  if (std::any_of(names.begin(), names.end(),
                  [](const std::string& n) { return extensionOf(n) == "braw"; })) {
    return kind(CameraPreset::blackmagic());
  }
  if (names.empty()) return std::nullopt;
  for (const std::string& name : names) {
    if (extensionOf(name) == "rdm" && isFolder(root / name)) return kind(CameraPreset::red());
  }
  for (const std::string& name : names) {
    if (!matchesWhole(patterns().reel, name)) continue;
    for (const std::string& inner : listNames(root / name)) {
      std::string extension = extensionOf(inner);
      if (extension == "mov" || extension == "mxf" || extension == "ari") {
        return kind(CameraPreset::arri());
      }
    }
  }
  return recorderKind(root, names);
}

}  // namespace

std::optional<CardKind> CardKind::detect(const fs::path& root) {
  try {
    return detectKind(root);
  } catch (...) {
    return std::nullopt;  // only a failed allocation can get here; a reader never throws
  }
}

}  // namespace vessik
