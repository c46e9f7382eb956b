#pragma once
// The reader of the app's "setup.json", called as the stored-file readers are (see
// stored_file_readers.hpp). Apart from them because its record needs Qt's meta-object code.

#include <string_view>

#include "Vessik/foundation/vessik_setup.hpp"
#include "fuzz/stored_file_readers.hpp"

namespace vessik::fuzz {

inline void readSetup(std::string_view bytes) {
  refusedOrRead([&] { json::writePretty(toJson(app::vessikSetupFromJson(json::parse(bytes)))); });
}

}  // namespace vessik::fuzz
