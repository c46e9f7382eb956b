/*
 * Builds the record of one source file, deriving its name from the path when none is given.
 */
#include "engine/backup/sources/source_file.hpp"

#include "engine/backup/camera/file_names.hpp"

namespace vessik {

// The name is taken from the member rel, since rel_ is already moved from; rel must stay declared
// before name.
SourceFile::SourceFile(std::string rel_, std::optional<std::string> name_, std::int64_t size_,
                       std::optional<Date> captureDate_, Date fileDate_,
                       std::optional<std::string> fingerprint_, std::optional<std::string> group_,
                       std::optional<std::string> place_)
    : rel(std::move(rel_)),
      name(name_ ? std::move(*name_) : std::string(lastPathComponent(rel))),
      size(size_),
      captureDate(captureDate_),
      fileDate(fileDate_),
      fingerprint(std::move(fingerprint_)),
      group(std::move(group_)),
      place(std::move(place_)) {}

}  // namespace vessik
