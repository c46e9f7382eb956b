// Replays the fuzz corpus of every stored-file reader (the seeds and every input that ever
// crashed a reader), so a reader that falls back into a crash fails here without a fuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/stored_file_readers.hpp"
#include "support/program_path.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path corpus =
    fs::path(vessik::build_tree::besideProgram(VESSIK_SOURCE_DIR)) / "fuzz" / "corpus";

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(StoredFileCorpus, EveryReaderReadsOrRefusesEachInputOfItsCorpus) {
  for (const auto& reader : vessik::fuzz::storedFileReaders) {
    const fs::path folder = corpus / reader.name;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int inputs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      reader.read(bytesOf(entry.path()));
      ++inputs;
    }
    EXPECT_GT(inputs, 0) << reader.name;
  }
}

}  // namespace
