// Replays the looking path's fuzz corpus (its seeds and every input that ever crashed it), so a
// detector that falls back into a crash fails here without a fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/look_input.hpp"
#include "support/program_path.hpp"

namespace fs = std::filesystem;

namespace {

TEST(LookCorpus, EveryInputIsLookedAtWithoutACrash) {
  const fs::path folder =
      fs::path(vessik::build_tree::besideProgram(VESSIK_SOURCE_DIR)) / "fuzz" / "corpus" / "look";
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    vessik::fuzz::look(bytes.str());
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
