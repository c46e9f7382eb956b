// vessik-bench-warm-memory MIB: touches MIB mebibytes of memory, a write to each page, and gives
// them back. A virtual machine whose balloon reports free pages hands them to its host, and the
// first program to need that memory again waits while the host faults it back in; touched just
// before a timed step, it is the guest's again for that step.
// Exit status: 0 when every page was touched, 1 when the memory could not be had, 2 on bad use.
#include <sys/mman.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  std::size_t mib = 0;
  const std::string_view arg = argc == 2 ? argv[1] : "";
  if (arg.empty() ||
      std::from_chars(arg.data(), arg.data() + arg.size(), mib).ptr != arg.data() + arg.size()) {
    std::cerr << "usage: vessik-bench-warm-memory MIB\n";
    return 2;
  }
  // Held until every page is touched: a chunk given back early would be the next one's pages.
  constexpr std::size_t chunk = std::size_t{256} << 20;
  std::vector<std::pair<void*, std::size_t>> held;
  int status = 0;
  for (std::size_t left = mib << 20; left > 0;) {
    const std::size_t bytes = left < chunk ? left : chunk;
    void* room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) {
      std::cerr << "vessik-bench-warm-memory: " << std::strerror(errno) << '\n';
      status = 1;
      break;
    }
    held.emplace_back(room, bytes);
    auto* bytesAt = static_cast<volatile unsigned char*>(room);
    for (std::size_t at = 0; at < bytes; at += 4096) bytesAt[at] = 1;
    left -= bytes;
  }
  for (const auto& [room, bytes] : held) ::munmap(room, bytes);
  return status;
}
