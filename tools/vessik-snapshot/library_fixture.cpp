/*
 * Turns a fixture's nested QVariant into a working SortedLibrary that the scenes can show.
 * libraryFromFixture first copies the data into the maps of LibraryFixture, then builds the
 * sorter, the library and the thumbnails over callbacks, several of which read those maps. With
 * that done, warmThumbnails can ask for the pictures, and folderFromFixture can take one sort's
 * model out of the library and set its state. Both builders report bad input by setting error and
 * returning null.
 */
#include "library_fixture.hpp"

#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "Vessik/sortwords/recent_sorts.hpp"
#include "engine/core/json.hpp"
#include "engine/core/json_fields.hpp"
#include "engine/notes/file_note.hpp"

namespace vessik::app::snapshot {
namespace fs = std::filesystem;
namespace {

// Bridges Qt values to the engine's decoders, which read text. Only maps and lists become JSON: a
// bare number or string makes an invalid document, whose text is empty.
std::string jsonText(const QVariant& value) {
  return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
}

// The key must equal the file's whole path, so with {"/a.jpg": "#ff0000"} only "/a.jpg" has a
// colour. A name QColor can't read counts as no thumbnail rather than as an error.
std::optional<QColor> colourOf(const QVariantMap& thumbs, const fs::path& file) {
  const auto it = thumbs.find(QString::fromStdString(file.string()));
  if (it == thumbs.end()) return std::nullopt;
  const QColor colour(it->toString());
  if (!colour.isValid()) return std::nullopt;
  return colour;
}

}  // namespace

std::unique_ptr<LibraryFixture> libraryFromFixture(const QVariant& given, QString& error) {
  auto fixture = std::make_unique<LibraryFixture>();
  const QVariantMap map = given.toMap();
  // Null passes and gives an empty library. Other types are refused here because toMap has already
  // turned them into an empty map, which would look like a fixture with nothing in it.
  if (!given.isNull() && given.typeId() != QMetaType::QVariantMap) {
    error = "key library: an object is wanted";
    return nullptr;
  }
  std::vector<RecentSort> sorts;
  if (map.contains("sorts")) {
    auto read = sortsFromText(jsonText(map.value("sorts")));
    if (!read) {
      error = "key library.sorts: not sorts as sorts.json holds them";
      return nullptr;
    }
    sorts = std::move(*read);
  }
  for (const QVariant& path : map.value("present").toList())
    fixture->present.insert(path.toString().toStdString());
  const QVariantMap collections = map.value("collections").toMap();
  for (auto it = collections.begin(); it != collections.end(); ++it) {
    try {
      // The key is the root that loadCollections looks up, which may differ from the folder the
      // decoded value itself holds.
      fixture->collections[it.key().toStdString()] =
          json::decode<ShootCollections>(json::parse(jsonText(it.value())));
    } catch (const std::exception& failure) {
      error = "key library.collections." + it.key() + ": " + failure.what();
      return nullptr;
    }
  }

  const QVariantMap notes = map.value("notes").toMap();
  for (auto it = notes.begin(); it != notes.end(); ++it) {
    if (it.value().typeId() != QMetaType::QVariantList) {
      error = "key library.notes." + it.key() + ": a list of notes is wanted";
      return nullptr;
    }
    std::vector<FileNote>& list = fixture->notes[it.key().toStdString()];
    for (const QVariant& note : it.value().toList()) {
      try {
        // Keys left out take an empty note's values; the name follows the path.
        json::Value value = toJson(FileNote("", FileNote::Kind::photo, 0, Date{0}));
        const json::Value given = json::parse(jsonText(note));
        for (auto field = given.begin(); field != given.end(); ++field) value[field.key()] = *field;
        // The test is on the note as given, since value starts from the empty note's fields. So
        // {"path": "in/a.jpg"} gets the name "a.jpg", while a name in the fixture stays as
        // written.
        if (!given.contains("name") && given.contains("path"))
          value["name"] = fs::path(given["path"].get<std::string>()).filename().string();
        list.push_back(fileNoteFromJson(value));
      } catch (const std::exception& failure) {
        error = "key library.notes." + it.key() + ": " + failure.what();
        return nullptr;
      }
    }
  }

  FolderSorter::Services sorterServices;
  // Both folders lie in the fixture's temporary directory, which is deleted along with the
  // fixture.
  sorterServices.storeFolder = fixture->store.filePath("store").toStdString();
  sorterServices.userDataFolder = fixture->store.filePath("data").toStdString();
  sorterServices.keepAwake = [](bool, const std::string&) {};
  sorterServices.desktop = Desktop::quiet();
  sorterServices.isInternal = [](const fs::path&) { return std::optional<bool>(false); };
  sorterServices.onCard = [](const fs::path&) { return false; };
  fixture->sorter = std::make_unique<FolderSorter>(std::move(sorterServices));
  fixture->sorter->setSorts(sorts);

  LibraryServices services;
  // The callbacks hold the plain pointer because the unique_ptr is moved out on return, while the
  // object it owns stays at the same address. They read the fixture at each call, so an editor set
  // after this function returns is still found.
  LibraryFixture* raw = fixture.get();
  services.isPresent = [raw](const fs::path& root) { return raw->present.count(root) > 0; };
  services.loadCollections = [raw](const fs::path& root, const std::optional<fs::path>&) {
    std::map<std::string, ShootCollections> out;
    // Found by root but handed back under the collection's own folder, so the result has one entry
    // or none.
    if (const auto it = raw->collections.find(root); it != raw->collections.end())
      out[it->second.folder] = it->second;
    return out;
  };
  services.readCatalog = [raw](const fs::path& root, const std::optional<fs::path>&) {
    const auto it = raw->notes.find(root);
    return it == raw->notes.end() ? std::vector<FileNote>{} : it->second;
  };
  // Saves are dropped: the fixture's collections stay as they were read.
  services.saveCollections = [](const ShootCollections&, const fs::path&,
                                const std::optional<fs::path>&) {};
  services.desktop = Desktop::quiet();
  services.editor = [raw] { return raw->editor; };
  services.launch = [](const Command&) { return false; };
  services.exportsFolder = fixture->store.filePath("exports").toStdString();
  // The library keeps a bare pointer to the sorter. Members are destroyed in reverse order, so
  // library must stay declared after sorter and the maps its callbacks read.
  fixture->library = std::make_unique<SortedLibrary>(fixture->sorter.get(), std::move(services));

  // Left out, the place is "all"; {"folder": {"_0": "/out"}} shows "/out". An explicit null is
  // neither and ends in the error below.
  const QVariant place = map.value("place", "all");
  if (place.typeId() == QMetaType::QString && place.toString() == "all") {
    fixture->library->showAll();
  } else {
    const QVariant path = place.toMap().value("folder").toMap().value("_0");
    if (path.typeId() != QMetaType::QString) {
      error = "key library.place: \"all\" or {\"folder\": {\"_0\": path}} is wanted";
      return nullptr;
    }
    fixture->library->showFolder(path.toString().toStdString());
  }
  fixture->library->setQuery(map.value("query").toString().toStdString());

  // Each named file stands for a cached thumbnail of its colour; any other has none.
  Thumbnails::Services thumbServices;
  thumbServices.scale = [] { return 1.0; };
  thumbServices.cacheHome = fixture->store.filePath("cache").toStdString();
  const QVariantMap thumbs = map.value("thumbs").toMap();
  // The map is captured by value because the generator runs after this function's locals are gone.
  thumbServices.generate = [thumbs](const fs::path& file, QSize size) -> std::optional<QImage> {
    const auto colour = colourOf(thumbs, file);
    if (!colour) return std::nullopt;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(*colour);
    // A lighter band, so a crop or a grey shows in the picture.
    QPainter painter(&image);
    // Both divisions round down: at a height of 100 the band starts at row 66 and is 33 rows tall.
    painter.fillRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3),
                     colour->lighter(140));
    return image;
  };
  fixture->thumbnails = std::make_unique<Thumbnails>(std::move(thumbServices));
  return fixture;
}

SortedShootModel* folderFromFixture(LibraryFixture& fixture, const QString& open,
                                    const QVariant& model,
                                    std::function<void(const QString&)> trace, QString& error) {
  const auto sort = fixture.library->recent(open.toStdString());
  if (!sort) {
    error = "key open: no sort has the key " + open;
    return nullptr;
  }
  SortedShootModel& folder = fixture.library->model(*sort);
  if (!model.isNull() && model.typeId() != QMetaType::QVariantMap) {
    error = "key model: an object is wanted";
    return nullptr;
  }
  const QVariantMap map = model.toMap();
  // A key left out gives an empty set, which clears that state in the model; duplicates collapse.
  auto strings = [&](const char* key) {
    std::set<std::string> out;
    for (const QVariant& value : map.value(key).toList())
      out.insert(value.toString().toStdString());
    return out;
  };
  for (const char* key : {"checked", "expanded"}) {
    // Checked before any state is set, because toList would turn a wrong type into an empty list
    // without a word.
    if (map.contains(key) && map.value(key).typeId() != QMetaType::QVariantList) {
      error = QString("key model.") + key + ": a list is wanted";
      return nullptr;
    }
  }
  // A share file is a path as it is; null or left out is none.
  auto file = [&](const char* key) -> std::optional<fs::path> {
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return fs::path(value.toString().toStdString());
  };
  folder.setChecked(strings("checked"));
  folder.setExpanded(strings("expanded"));
  folder.setQuery(map.value("query").toString().toStdString());
  // Must follow setChecked, as the two clicks have to cancel out on top of the checks the fixture
  // asks for.
  if (map.contains("lastClicked")) {
    // A click sets the last clicked file; a second one puts the check back as it was.
    const std::string path = map.value("lastClicked").toString().toStdString();
    folder.click(path, false);
    folder.click(path, false);
  }
  folder.setHoveredPath(map.value("hovered").toString());
  if (map.contains("preview")) folder.previewPath(map.value("preview").toString());
  folder.setShareClip(file("shareClip"));
  folder.setShareStill(file("shareStill"));
  folder.setMakingClip(map.value("makingClip").toBool());
  // Set last, so the operations made while setting the state don't reach this trace.
  folder.setTrace(std::move(trace));
  return &folder;
}

void warmThumbnails(LibraryFixture& fixture, const QVariant& given) {
  const QVariantMap thumbs = given.toMap().value("thumbs").toMap();
  int waiting = 0;
  for (auto it = thumbs.begin(); it != thumbs.end(); ++it) {
    // Counted before the request, so a callback that runs at once can't take the count below zero.
    // An answer without an image counts too, and the wait below has no time limit, so each request
    // must be answered. Waiting here also keeps the captured local alive until the last callback.
    ++waiting;
    fixture.thumbnails->image(it.key().toStdString(),
                              [&waiting](std::optional<QImage>) { --waiting; });
  }
  while (waiting > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vessik::app::snapshot
