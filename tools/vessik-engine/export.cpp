// vessik-engine export DIR [--collection NAME] (--fcpxml OUT | --xmeml OUT) [--notes FOLDER]:
// writes a video editor's project for one collection of a folder with library notes (every file
// of its collections when none is named) and prints {"clips":N,"project":"OUT"}. The collections
// are the folder's saved ones (key "") or, when none are saved, the guessed ones. Errors end with
// a streamError line and exit status 1.

#include <cstdio>
#include <optional>
#include <set>

#include "engine/collections/editor_export.hpp"
#include "engine/core/atomic_file.hpp"
#include "engine/core/json.hpp"
#include "engine/core/text.hpp"
#include "engine/notes/library_notes.hpp"
#include "tools/vessik-engine/collections_options.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runExport(const Args& args) {
  auto options = Options::parse(args, {"collection", "fcpxml", "xmeml", "notes"});
  if (!options || options->positional().size() != 1 ||
      options->value("fcpxml").has_value() == options->value("xmeml").has_value()) {
    return usageError("export");
  }
  try {
    const NotedFolder folder = notedFolder(*options);
    const auto saved = ShootCollections::load(folder.root, folder.notesFolder);
    const ShootCollections collections =
        saved.count("") ? saved.at("") : ShootCollections::build(std::nullopt, "", folder.notes);

    std::string project = folder.root.filename().string();
    std::optional<std::set<std::string>> chosen;
    if (auto wanted = options->value("collection")) {
      const FootageCollection* found = nullptr;
      for (const auto& collection : collections.collections) {
        if (collection.name == *wanted || collection.id == *wanted) {
          found = &collection;
          break;
        }
      }
      if (!found) {
        printCollectionsError("noSuchCollection", "There's no collection named " + *wanted + ".");
        return 1;
      }
      project = found->name;
      chosen.emplace(found->paths.begin(), found->paths.end());
    }

    const auto clips = EditorExport::gatherClips(collections, folder.notes, folder.root, chosen);
    const bool fcpxml = options->value("fcpxml").has_value();
    const std::string out = fcpxml ? *options->value("fcpxml") : *options->value("xmeml");
    writeFileAtomically(out, fcpxml ? EditorExport::exportFCPXML(clips, project)
                                    : EditorExport::exportXMEML(clips, project));

    json::Value result = json::Value::object();
    result["clips"] = clips.size();
    result["project"] = replacingInvalidUtf8(out);
    std::printf("%s\n", json::writeLine(result).c_str());
  } catch (const LibraryNotes::NotesError& error) {
    printCollectionsError(error.code(), error.message());
    return 1;
  } catch (const std::exception& error) {
    printCollectionsError("error", error.what());
    return 1;
  }
  return 0;
}

const bool registeredExport = registerCommand(
    "export", "DIR [--collection NAME] (--fcpxml OUT | --xmeml OUT) [--notes FOLDER]", runExport);

}  // namespace

}  // namespace vessik::tool
