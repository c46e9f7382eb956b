#include "engine/mirror/mirror_plan.hpp"

#include <algorithm>
#include <map>

#include "engine/core/text.hpp"

namespace vessik {

namespace {

std::int64_t totalSize(const std::vector<MirrorFile>& files) {
  std::int64_t total = 0;
  for (const auto& f : files) total += f.size;
  return total;
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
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
  std::vector<std::string> orderKeys;
  std::map<std::string, std::size_t> byKey;  // NFC form -> element
  for (const auto& file : missing) {
    std::string folder = folderOf(file.path);
    std::string key = nfc(folder);
    auto [it, added] = byKey.emplace(key, folders.size());
    if (added) {
      folders.push_back(MissingFolder{std::move(folder), 0, 0});
      orderKeys.push_back(std::move(key));
    }
    folders[it->second].files += 1;
    folders[it->second].bytes += file.size;
  }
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

json::Value toJson(const MirrorPlan& plan) {
  auto files = [](const std::vector<MirrorFile>& list) {
    return json::arrayOf(list, [](const MirrorFile& f) { return toJson(f); });
  };
  auto skips = [](const std::vector<MirrorSkip>& list) {
    return json::arrayOf(list, [](const MirrorSkip& s) { return toJson(s); });
  };
  json::Value out = json::Value::object();
  out["a"] = toJson(plan.a);
  out["b"] = toJson(plan.b);
  out["missingOnA"] = files(plan.missingOnA);
  out["missingOnB"] = files(plan.missingOnB);
  out["filesOnA"] = plan.filesOnA;
  out["filesOnB"] = plan.filesOnB;
  out["bytesOnA"] = plan.bytesOnA;
  out["bytesOnB"] = plan.bytesOnB;
  out["skippedOnA"] = skips(plan.skippedOnA);
  out["skippedOnB"] = skips(plan.skippedOnB);
  out["clashesOnA"] = plan.clashesOnA;
  out["clashesOnB"] = plan.clashesOnB;
  return out;
}

MirrorPlan mirrorPlanFromJson(const json::Value& value, const json::Path& path) {
  json::Object o(value, path);
  MirrorPlan plan;
  plan.a = destinationFromJson(o.required("a"), o.pathTo("a"));
  plan.b = destinationFromJson(o.required("b"), o.pathTo("b"));
  plan.missingOnA = o.array<MirrorFile>("missingOnA", mirrorFileFromJson);
  plan.missingOnB = o.array<MirrorFile>("missingOnB", mirrorFileFromJson);
  plan.filesOnA = o.integer("filesOnA");
  plan.filesOnB = o.integer("filesOnB");
  plan.bytesOnA = o.int64("bytesOnA");
  plan.bytesOnB = o.int64("bytesOnB");
  plan.skippedOnA = o.array<MirrorSkip>("skippedOnA", mirrorSkipFromJson);
  plan.skippedOnB = o.array<MirrorSkip>("skippedOnB", mirrorSkipFromJson);
  plan.clashesOnA = o.strings("clashesOnA");
  plan.clashesOnB = o.strings("clashesOnB");
  return plan;
}

}  // namespace vessik
