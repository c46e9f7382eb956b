/*
 * Reads and writes the recent tidies as JSON through a StoreFile, turning exceptions into an empty
 * list or a false result.
 */
#include "Vessik/tidy/tidy_recents.hpp"

#include <exception>

#include "engine/core/json.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {

std::vector<TidyRecent> loadRecents(StoreFile& file) {
  const auto bytes = file.read();
  if (!bytes) return {};
  try {
    return json::decode<std::vector<TidyRecent>>(json::parse(*bytes));
  } catch (const std::exception&) {
    // One record that does not decode gives up the whole list, not just that record.
    file.markUnusable();
    return {};
  }
}

bool saveRecents(StoreFile& file, const std::vector<TidyRecent>& recents) {
  try {
    file.write(json::writePretty(json::encode(recents)));
    return true;
  } catch (const std::exception& error) {
    logf("could not save the tidies: {}", error.what());
    return false;
  }
}

}  // namespace vessik::app
