// Stored-file reader: move log (see stored_file_readers.hpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/stored_file_readers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vessik::fuzz::readMoveLog({reinterpret_cast<const char*>(data), size});
  return 0;
}
