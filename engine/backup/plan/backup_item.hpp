#pragma once
// One media file to carry, as preparing a run found it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/backup/records/date_source.hpp"
#include "engine/backup/sources/source_file.hpp"
#include "engine/core/dates.hpp"

namespace vessik {

struct BackupItem {
  std::string rel;        // the file's rel on the source
  SourceFile file;        // as the source listed it
  std::int64_t size = 0;  // bytes
  Date date;              // filed by it: folder, date questions, date range
  DateSource dateSource = DateSource::fileModified;
  std::string stem;      // the name without its extension
  std::string ext;       // "." + extension, or "" when the name has none
  std::string groupKey;  // items with equal keys are planned, named and copied together
  std::optional<std::string> place;

  bool operator==(const BackupItem&) const = default;
};

/// The group key of an item whose source names no group: the folder of its rel and its stem
/// lowercased, so that a photo and its sidecar go together.
std::string derivedGroupKey(std::string_view rel, std::string_view stem);
/// derivedGroupKey(rel, stem) added to the end of out.
void appendDerivedGroupKey(std::string& out, std::string_view rel, std::string_view stem);

}  // namespace vessik
