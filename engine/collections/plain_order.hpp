#pragma once
// The collections' plain text order and equality: canonically composed forms compared by code
// point, so canonically equivalent texts are equal.

#include <string>
#include <string_view>
#include <vector>

namespace vessik::Collections {

/// The form that plain equality and order compare (NFC; ASCII text as it is).
std::string plainKey(std::string_view text);
bool plainEqual(std::string_view a, std::string_view b);
/// Stable ascending sort in plain string order.
void sortPlain(std::vector<std::string>& texts);

}  // namespace vessik::Collections
