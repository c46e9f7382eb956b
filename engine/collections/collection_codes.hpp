#pragma once
// Short codes of collections: three capital letters made from a name, kept unique within a
// folder's collections by a number at the end.

#include <set>
#include <string>
#include <string_view>

namespace vessik::Collections {

/// The characters of text that are upper-case or title-case letters, in order; all others are
/// dropped. Never fails.
std::string capitalLetters(std::string_view text);

/// A code for name that avoids the taken codes whenever it can: the name's first capital letter,
/// then two of its later consonants ("Talking head" gives TLK, TLN when TLK is taken). A name
/// without letters gives XXX. Never fails.
std::string makeCode(std::string_view name, const std::set<std::string>& taken);

/// code itself when it is free, else its first characters followed by the first free number from
/// 1 to 99 (LS1 ... LS9, L10 ... L99); code unchanged when all of them are taken.
std::string uniqueCode(std::string_view code, const std::set<std::string>& taken);

}  // namespace vessik::Collections
