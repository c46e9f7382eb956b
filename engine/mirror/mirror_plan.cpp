/*
 * Answers questions about a finished comparison and converts it to and from JSON. The plan is
 * never changed here: narrowing works on a copy, and totals and folder groups are computed anew on
 * each call. One field list serves both writing and reading.
 */
#include "engine/mirror/mirror_plan.hpp"

#include <algorithm>
#include <map>

#include "engine/core/text.hpp"

namespace vessik {

namespace {

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // "a/b/c.jpg" gives "a/b"; a name without a slash gives the empty string, the top level.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

MirrorPlan MirrorPlan::oneWay(bool toAOnly) const {
  MirrorPlan out = *this;
  if (toAOnly) {
    out.missingOnB.clear();
    out.clashesOnB.clear();
  } else {
    out.missingOnA.clear();
    out.clashesOnA.clear();
  }
  return out;
}

std::int64_t MirrorPlan::bytesMissingOnA() const { return totalSize(missingOnA); }
std::int64_t MirrorPlan::bytesMissingOnB() const { return totalSize(missingOnB); }
bool MirrorPlan::isInStep() const { return missingOnA.empty() && missingOnB.empty(); }

std::vector<MissingFolder> MirrorPlan::missingFolders(int side) const {
  const auto& missing = side == 1 ? missingOnA : missingOnB;
  std::vector<MissingFolder> folders;
  // Parallel to folders: orderKeys[i] is the NFC form of folders[i].folder, so both must grow
  // together.
  std::vector<std::string> orderKeys;
  std::map<std::string, std::size_t> byKey;  // NFC form -> element
  for (const auto& file : missing) {
    std::string folder = folderOf(file.path);
    std::string key = nfc(folder);
    // folders.size() is the index a new folder is about to get. For a key already present emplace
    // changes nothing and returns the earlier index, so the first spelling met is the one
    // reported.
    auto [it, added] = byKey.emplace(key, folders.size());
    if (added) {
      folders.push_back(MissingFolder{std::move(folder), 0, 0});
      orderKeys.push_back(std::move(key));
    }
    folders[it->second].files += 1;
    folders[it->second].bytes += file.size;
  }
  // Indices are sorted, not the folders, because the comparison reads both vectors and they must
  // stay aligned. Counts 2, 5, 2 with keys b, c, a give the order 1, 2, 0.
  std::vector<std::size_t> order(folders.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (folders[x].files != folders[y].files) return folders[x].files > folders[y].files;
    return orderKeys[x] < orderKeys[y];
  });
  std::vector<MissingFolder> out;
  out.reserve(order.size());
  for (std::size_t i : order) out.push_back(std::move(folders[i]));
  return out;
}

template <>
inline constexpr auto json::codec<MirrorPlan> = json::record(
    json::field("a", &MirrorPlan::a), json::field("b", &MirrorPlan::b),
    json::field("missingOnA", &MirrorPlan::missingOnA),
    json::field("missingOnB", &MirrorPlan::missingOnB),
    json::field("filesOnA", &MirrorPlan::filesOnA), json::field("filesOnB", &MirrorPlan::filesOnB),
    json::field("bytesOnA", &MirrorPlan::bytesOnA), json::field("bytesOnB", &MirrorPlan::bytesOnB),
    json::field("skippedOnA", &MirrorPlan::skippedOnA),
    json::field("skippedOnB", &MirrorPlan::skippedOnB),
    json::field("clashesOnA", &MirrorPlan::clashesOnA),
    json::field("clashesOnB", &MirrorPlan::clashesOnB));

json::Value toJson(const MirrorPlan& plan) { return json::encode(plan); }

MirrorPlan mirrorPlanFromJson(const json::Value& value, const json::Path& path) {
  return json::decode<MirrorPlan>(value, path);
}

}  // namespace vessik
