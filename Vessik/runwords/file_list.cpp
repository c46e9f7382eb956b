#include "Vessik/runwords/file_list.hpp"

#include <atomic>

namespace vessik::app {

FileList::FileList(Paths paths)
    : paths_(paths.empty() ? nullptr : std::make_shared<Paths>(std::move(paths))) {}

const FileList::Paths& FileList::paths() const {
  static const Paths none;
  return paths_ ? *paths_ : none;
}

void FileList::push_back(std::string path) {
  if (!paths_) {
    paths_ = std::make_shared<Paths>();
  } else if (paths_.use_count() > 1) {
    paths_ = std::make_shared<Paths>(*paths_);
  } else {
    // A reader on another thread may have just let go of the list: its reads happen before
    // our write.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  paths_->push_back(std::move(path));
}

}  // namespace vessik::app
