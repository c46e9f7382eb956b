// libFuzzer target for the looking path: pictures of arbitrary small dimensions through the
// recogniser (text, faces, QR codes, barcodes, the print) and the measures (look_input.hpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/look_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vessik::fuzz::look({reinterpret_cast<const char*>(data), size});
  return 0;
}
