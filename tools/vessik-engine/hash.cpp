// vessik-engine hash FILE: the file's SHA-256, read past the cache as the read-back check reads it.

#include <cstdio>

#include "engine/backup/store/file_hashing.hpp"
#include "tools/vessik-engine/command.hpp"

namespace vessik::tool {

namespace {

int runHash(const Args& args) {
  if (args.size() != 1) return usageError("hash");
  std::string hex = sha256OfFile(args[0], 8 * 1024 * 1024);
  std::printf("%s\n", hex.c_str());
  return 0;
}

const bool registeredHash = registerCommand("hash", "FILE", runHash);

}  // namespace

}  // namespace vessik::tool
