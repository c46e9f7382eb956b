// What the plan screen, the preview and the carry screen read of the Tidier besides its fields.

#include <algorithm>

#include "Vessik/tidy/plan_words.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/tidy/tidy_error.hpp"

namespace vessik::app {
namespace {

QString planText(const std::string& value) { return QString::fromStdString(value); }

QStringList texts(const std::vector<std::string>& values) {
  QStringList out;
  for (const std::string& value : values) out.append(planText(value));
  return out;
}

QVariantMap factMap(const PreviewFact& fact) {
  return {{"caption", planText(fact.caption)},
          {"value", planText(fact.value)},
          {"detail", planText(fact.detail)}};
}

/// The folder holding path (path itself at the top).
std::filesystem::path parentOf(const std::filesystem::path& path) {
  // Trailing slashes go first because parent_path of "/a/b/" is "/a/b", not "/a". The loop stops
  // at one character, so "/" survives.
  std::string textPath = path.string();
  while (textPath.size() > 1 && textPath.back() == '/') textPath.pop_back();
  const std::filesystem::path trimmed(textPath);
  // A single relative name such as "Trip" has no parent and comes back unchanged.
  return trimmed.has_parent_path() ? trimmed.parent_path() : trimmed;
}

}  // namespace

// Fills scanWords_ once per scan. The key is the scan's pointer, and scanWordsOf_ holds a share of
// it, so a later scan cannot turn up at the same address and be taken for the old one. Without a
// scan the words are left empty.
void Tidier::workOutScanWords() const {
  if (state_.scan.value == scanWordsOf_) return;
  scanWordsOf_ = state_.scan.value;
  scanWords_ = {};
  if (!scanWordsOf_) return;
  const TidyScan& scan = *scanWordsOf_;
  const auto undated = std::count_if(scan.files.begin(), scan.files.end(),
                                     [](const TidyFile& file) { return !file.date; });
  scanWords_.question = planText(undatedQuestion(static_cast<int>(undated)));
  scanWords_.questionList = planText(undatedList(scan));
  scanWords_.cameras = scan.cameras();
  // The chips show six cameras at most.
  if (scanWords_.cameras.size() > 6) scanWords_.cameras.resize(6);
}

// Fills preview_, landings_, roomShort_ and previewFree_ once per plan, keyed by the plan's
// pointer. The volume is therefore not asked for its free space again on each read of the view;
// readRoomAgain notices a change and drops the key. Anything that can change while the plan stays
// the same must be kept out of preview_, as planView does with the layout.
void Tidier::workOutPreview() const {
  const TidyState& s = state_;
  if (s.plan.value == previewOf_) return;
  previewOf_ = s.plan.value;
  preview_.clear();
  landings_.clear();
  roomShort_ = false;
  if (!previewOf_) return;
  ++previewCounts_;
  const TidyPlan& plan = *previewOf_;
  if (auto example = examplePath(plan)) preview_["examplePath"] = planText(*example);
  // Without a volumes service, or when the room cannot be read, free stays empty and the preview
  // has no roomLine key.
  const std::optional<std::int64_t> free =
      services_.volumes ? services_.volumes->freeBytes(parentOf(plan.target)) : std::nullopt;
  // Kept so that readRoomAgain can compare a new reading with the one the preview was built from.
  previewFree_ = free;
  if (free) preview_["roomLine"] = planText(roomLine(plan.bytesToMove(), *free));
  roomShort_ = roomShort(plan, free);
  preview_["now"] = factMap(nowFact(plan, s.scan ? &*s.scan : nullptr));
  preview_["root"] = planText(previewRoot(plan, s.sourceName));
  QVariantList notes;
  for (const PreviewNote& note : previewNotes(plan, free, s.sourceName))
    notes.append(QVariantMap{{"tone", planText(note.tone)},
                             {"title", planText(note.title)},
                             {"detail", planText(note.detail)}});
  preview_["notes"] = notes;
  landings_ = plan.landings(3);
  preview_["landingCount"] = static_cast<int>(landings_.size());
}

// Gathers the plan screen's values in one map. The parts costly to work out come from the caches
// above; the rest is made on each call from the present state. Keys that need a scan, a plan or a
// free-space figure are left out when there is none.
QVariantMap Tidier::planView() const {
  const TidyState& s = state_;
  QVariantMap view;
  workOutScanWords();
  if (s.scan) {
    view["question"] = scanWords_.question;
    view["questionList"] = scanWords_.questionList;
  }
  const int moves = s.plan ? static_cast<int>(s.plan->moves.size()) : 0;
  view["reassurance"] = planText(reassurance(s.mode));
  view["goTitle"] = planText(goTitle(s.mode, moves));
  // isRoomShort brings the preview up to date itself, so the flag belongs to the present plan
  // although workOutPreview is called further down.
  view["goEnabled"] = s.plan && !s.planning && moves > 0 && !isRoomShort();
  view["guardLine"] = planText(guardLine(s.mode));
  view["summary"] = texts(optionSummary(moves, s.mode, s.layout, s.keepNames));
  view["tally"] = texts(handBackTally(s.mode, s.summary, s.plan ? &*s.plan : nullptr));
  // The volume's name is looked up again only when the target differs from the last one; otherwise
  // location_ is reused.
  if (locationOf_ != s.target) {
    locationOf_ = s.target;
    const auto name =
        s.target ? services_.volumeFacts(*s.target).name : std::optional<std::string>();
    location_ = planText(targetLocation(s.target, name));
  }
  view["targetLocation"] = location_;

  QVariantList chips;
  // Prefixes matter only when files are renamed, so with names kept the list stays empty. A prefix
  // saved for the camera's name wins over the one derived from its preset.
  if (!s.keepNames && s.scan) {
    for (const TidyCamera& camera : scanWords_.cameras) {
      const auto saved = s.prefixes.find(camera.name);
      const std::string prefix =
          saved != s.prefixes.end() ? saved->second : prefixFor(camera.presetID);
      chips.append(QVariantMap{{"camera", planText(camera.name)}, {"prefix", planText(prefix)}});
    }
  }
  view["chips"] = chips;

  workOutPreview();
  if (previewOf_) {
    // The "after" fact depends on the layout, which is not part of the cache's key, so it goes
    // into a copy and preview_ stays valid for the next layout.
    QVariantMap preview = preview_;
    preview["after"] = factMap(afterFact(*previewOf_, s.layout));
    view["preview"] = preview;
    if (preview_.contains("examplePath")) view["examplePath"] = preview_["examplePath"];
    if (preview_.contains("roomLine")) view["roomLine"] = preview_["roomLine"];
  }
  return view;
}

// Reads the free space again for a copy plan on the plan screen and, if the figure changed, drops
// the cached preview and brings the shown problem into line. Other modes, other stages and a
// preview not yet worked out are left alone.
void Tidier::readRoomAgain() {
  assertGuiThread();
  if (state_.stage != Stage::plan || !previewOf_ || previewOf_->mode != TidyMode::copy ||
      !services_.volumes)
    return;
  const std::optional<std::int64_t> free =
      services_.volumes->freeBytes(parentOf(previewOf_->target));
  if (free == previewFree_) return;
  // A refusal for the room read before goes with that figure: it is told with the new one, or
  // not at all once the copy fits.
  const std::int64_t needed = Tidy::roomNeeded(*previewOf_);
  // The old refusal is recognised by its text: the message is rebuilt from the same needed bytes
  // and the earlier free figure, then compared. A problem of another kind does not match and
  // stays.
  const bool refused =
      previewFree_ && state_.problem == TidyError::notEnoughSpace(needed, *previewFree_).message();
  // Makes the next workOutPreview build everything again with a fresh reading. It must come after
  // needed is computed, which reads the plan through this pointer.
  previewOf_.reset();
  std::optional<std::string> problem;
  // An unreadable figure counts as just enough, so it raises no problem. With 100 bytes needed and
  // a refusal told at 60 free, a reading of 80 gives a new refusal naming 80, and a reading of 120
  // leaves problem empty, which clears the old one.
  if (const std::int64_t bytes = free.value_or(needed); bytes < needed)
    problem = TidyError::notEnoughSpace(needed, bytes).message();
  // The signal is sent here when the problem was not replaced, since the room line and goEnabled
  // may have changed even then.
  if (!refused || !set(Field::problem, &TidyState::problem, std::move(problem)))
    Q_EMIT stateChanged();
}

bool Tidier::isRoomShort() const {
  workOutPreview();
  return roomShort_;
}

QVariantMap Tidier::previewFolders(bool showAll) const {
  workOutPreview();  // the landings of the plan on screen
  QVariantList rows;
  // Only the rows are cut down by showAll; the button's title is made from the full number of
  // landings.
  for (const TidyLanding& landing : shownLandings(landings_, showAll)) {
    QStringList names;
    for (const std::string& name : landing.names) names.append(planText(name));
    rows.append(QVariantMap{
        {"folder", landing.folder.empty() ? QString("(top)") : planText(landing.folder)},
        {"count", planText(groupedInteger(landing.count))},
        {"names", names}});
  }
  return {{"rows", rows}, {"button", planText(showAllTitle(landings_.size(), showAll))}};
}

// Built afresh on each call, because the detail line depends on the present time as well as on the
// progress.
QVariantMap Tidier::carryView() const {
  const TidyState& s = state_;
  const CarryCount count = carryCount(s.carrying);
  QVariantMap view{
      {"done", planText(groupedInteger(count.done))},
      {"ofTotal", planText(carryOfTotal(count))},
      {"fraction",
       std::clamp(static_cast<double>(count.done) / static_cast<double>(count.total), 0.0, 1.0)},
      {"detail", planText(carryDetail(s.carrying, s.started, s.mode, now()))},
  };
  // The "file" key is missing while no file is being carried, so readers must allow for that.
  if (auto file = currentFile(s.carrying))
    view["file"] = QVariantMap{{"name", planText(file->name)}, {"folder", planText(file->folder)}};
  return view;
}

}  // namespace vessik::app
