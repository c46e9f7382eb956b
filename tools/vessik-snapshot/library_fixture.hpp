#pragma once
// The library scenes' model: the real SortedLibrary over seams the fixture fills, and the
// thumbnails it stands for.

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "Vessik/library/sorted_library.hpp"
#include "Vessik/library/thumbnails.hpp"
#include "Vessik/sorting/folder_sorter.hpp"
#include "engine/collections/shoot_collections.hpp"

namespace vessik::app::snapshot {

struct LibraryFixture {
  QTemporaryDir store;  // the sorter's folders: forgetting a sort writes here
  std::set<std::filesystem::path> present;
  std::map<std::filesystem::path, ShootCollections> collections;
  std::unique_ptr<FolderSorter> sorter;
  std::unique_ptr<SortedLibrary> library;
  std::unique_ptr<Thumbnails> thumbnails;
  /// The library's operations, as --calls prints them.
  QStringList calls;
};

/// From the fixture's "library": {sorts, present, collections, thumbs, place, query}; none,
/// with error set, when it is bad.
std::unique_ptr<LibraryFixture> libraryFromFixture(const QVariant& fixture, QString& error);

/// Asks for every thumbnail the fixture names so they are kept before the first frame.
void warmThumbnails(LibraryFixture& fixture, const QVariant& given);

}  // namespace vessik::app::snapshot
