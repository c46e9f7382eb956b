#pragma once
// Where the notes of a sorted (or tidied) folder live. A folder on the computer's own disk, or on
// a camera card (nothing on a card is ever written), keeps its notes in the user's data folder
// under a name made from its path; any other folder keeps them beside its footage. No Qt.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vessik::app {

/// "%02x" of every byte of a SHA-256 digest, in order.
std::vector<std::string> hexPairs(const std::array<std::uint8_t, 32>& digest);

/// The path made absolute (against the working folder), "." and ".." taken out and no trailing
/// slash; links are kept as they are.
std::filesystem::path standardizedFolder(const std::filesystem::path& folder);

/// Where folder's notes live: none (the "Vessik Notes" folder inside it) when internal is false
/// and the folder is not on a card; otherwise userData/"Folder notes"/"<name> <10 hex>", the name
/// being the standardized folder's last component and the hex the start of the SHA-256 of its
/// path. internal none (unknown) counts as internal. Pure; creates nothing.
std::optional<std::filesystem::path> notesFolder(const std::filesystem::path& folder,
                                                 std::optional<bool> internal, bool onCard,
                                                 const std::filesystem::path& userData);

}  // namespace vessik::app
