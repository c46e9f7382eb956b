#pragma once
// Refining: the files lying directly in one folder of a tidied or sorted root are split into new
// sub-folders of that folder (by day, day and place, camera, place, photos and videos, or
// collection). The result is an ordinary in-place plan, so applying, the move log and undo work as
// for a first tidy.

#include <string>
#include <string_view>
#include <vector>

#include "engine/collections/footage_collection.hpp"
#include "engine/core/json.hpp"
#include "engine/tidy/tidy_plan_records.hpp"
#include "engine/tidy/tidy_scan_records.hpp"

namespace vessik {

struct RefineBy {
  enum class Kind { day, dayAndPlace, camera, place, type, collections };

  Kind kind = Kind::day;
  std::vector<FootageCollection> collections;  // only for Kind::collections

  bool operator==(const RefineBy&) const = default;
};

/// {"day":{}} ... {"collections":{"_0":[...]}}.
json::Value toJson(const RefineBy& by);
/// Exactly one of the six case names must be a key (others are ignored), else typeMismatch
/// "Invalid number of keys found, expected one.". Throws json::DecodeError.
RefineBy refineByFromJson(const json::Value& value, const json::Path& path = {});

namespace Tidy {

/// The in-place plan that splits the files directly in folder ("" for the root's loose files).
/// Reads only the time zone and place names of options. Never fails: a file that cannot be given a
/// sub-folder gets no move.
TidyPlan refine(const TidyScan& scan, std::string_view folder, const RefineBy& by,
                const TidyOptions& options);

}  // namespace Tidy

}  // namespace vessik
