// The app's shared instances, made on first use.

#include "Vessik/app/sorted_library.hpp"

namespace vessik::app {

SortedLibrary& SortedLibrary::shared() {
  // Made with new and not deleted, so static destruction at exit can't take it away from objects
  // that still refer to it.
  static SortedLibrary* library = new SortedLibrary;
  return *library;
}

QString SortedLibrary::placeText() const {
  return folder_ ? "folder:" + QString::fromStdString(*folder_) : QStringLiteral("all");
}

void SortedLibrary::showFolder(const std::string& path) { assign(path); }

void SortedLibrary::showAll() { assign(std::nullopt); }

void SortedLibrary::assign(std::optional<std::string> folder) {
  // Comparing the optionals keeps all folders (nullopt) distinct from a folder with an empty path.
  if (folder == folder_) return;
  folder_ = std::move(folder);
  emit placeChanged();
}

}  // namespace vessik::app
