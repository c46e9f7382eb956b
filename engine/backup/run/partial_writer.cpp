// A partial file's writer: its handle handed on by a move and closed when it goes.

#include "engine/backup/run/partial_writer.hpp"

#include <unistd.h>

#include <utility>

namespace vessik {

PartialWriter::PartialWriter(const Destination& d, std::string t, std::string p, int h)
    : dest(d), target(std::move(t)), partial(std::move(p)), handle(h) {}

PartialWriter::PartialWriter(PartialWriter&& other) noexcept
    : dest(other.dest),
      target(std::move(other.target)),
      partial(std::move(other.partial)),
      handle(std::exchange(other.handle, -1)),
      own(other.own),
      ownHandle(other.ownHandle),
      modified(other.modified),
      making(std::exchange(other.making, 0)) {}

PartialWriter& PartialWriter::operator=(PartialWriter&& other) noexcept {
  if (this != &other) {
    close();
    dest = other.dest;
    target = std::move(other.target);
    partial = std::move(other.partial);
    handle = std::exchange(other.handle, -1);
    own = other.own;
    ownHandle = other.ownHandle;
    modified = other.modified;
    making = std::exchange(other.making, 0);
  }
  return *this;
}

void PartialWriter::close() {
  if (handle < 0) return;
  ::close(handle);  // what matters about the data is proven by the sync and the read-back
  handle = -1;
}

}  // namespace vessik
