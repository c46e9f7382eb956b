#pragma once
// The library scenes' model: the real SortedLibrary over seams the fixture fills, and the
// thumbnails it stands for.

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Vessik/library/sorted_library.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "engine/collections/shoot_collections.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::app::snapshot {

struct LibraryFixture {
  QTemporaryDir store;  // the sorter's folders: forgetting a sort writes here
  std::set<std::filesystem::path> present;
  std::map<std::filesystem::path, ShootCollections> collections;
  std::map<std::filesystem::path, std::vector<FileNote>> notes;
  /// The editor's desktop entry the folder models find, or none.
  std::optional<std::filesystem::path> editor;
  std::unique_ptr<FolderSorter> sorter;
  std::unique_ptr<SortedLibrary> library;
  std::unique_ptr<Thumbnails> thumbnails;
  /// The library's operations, as --calls prints them.
  QStringList calls;
};

/// From the fixture's "library": {sorts, present, collections, notes (by root, a catalog's
/// notes), thumbs, place, query}; none, with error set, when it is bad.
std::unique_ptr<LibraryFixture> libraryFromFixture(const QVariant& fixture, QString& error);

/// The model of the sort whose key (its first root) is open, its state set from model: {checked,
/// expanded (ids), query, hovered, lastClicked, preview (a path in the folder), shareClip and
/// shareStill (files as they are), makingClip}; none, with error set, when there is no such sort
/// or a key is bad. Its operations go to trace.
SortedShootModel* folderFromFixture(LibraryFixture& fixture, const QString& open,
                                    const QVariant& model,
                                    std::function<void(const QString&)> trace, QString& error);

/// Asks for every thumbnail the fixture names so they are kept before the first frame.
void warmThumbnails(LibraryFixture& fixture, const QVariant& given);

}  // namespace vessik::app::snapshot
