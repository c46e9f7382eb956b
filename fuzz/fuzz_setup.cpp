// Stored-file reader: setup (see stored_file_readers.hpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/setup_reader.hpp"

// Feeds raw bytes to readSetup, where any exception but the two JSON errors escapes as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vessik::fuzz::readSetup({reinterpret_cast<const char*>(data), size});
  return 0;
}
