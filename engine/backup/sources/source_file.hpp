#pragma once
// One file found on a source (a card, a folder, a phone).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/dates.hpp"

namespace vessik {

struct SourceFile {
  std::string rel;   // path relative to the source root, "/" between components: the file's key
  std::string name;  // file name on the source: drives kind, stem and extension
  std::int64_t size = 0;                   // 0 makes the inventory ignore the file
  std::optional<Date> captureDate;         // when the source itself knows it (a phone)
  Date fileDate;                           // modification date: the last fallback for dating
  std::optional<std::string> fingerprint;  // identity the source can supply
  std::optional<std::string> group;        // replaces the derived group key when present
  std::optional<std::string> place;        // place text when the source knows it
  bool leadsOutside = false;               // a link out of the source: never read, only named

  SourceFile() = default;
  /// An absent name becomes the last component of rel.
  SourceFile(std::string rel, std::optional<std::string> name, std::int64_t size,
             std::optional<Date> captureDate, Date fileDate,
             std::optional<std::string> fingerprint = {}, std::optional<std::string> group = {},
             std::optional<std::string> place = {});

  bool operator==(const SourceFile&) const = default;
};

}  // namespace vessik
