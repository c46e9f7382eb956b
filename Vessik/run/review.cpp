// The after-run review of new files: which files may not be keepers, and the list to save.
#include <QSaveFile>
#include <QStandardPaths>

#include "Vessik/foundation/demo_trace.hpp"
#include "Vessik/run/run_model.hpp"
#include "Vessik/runwords/review_words.hpp"
#include "Vessik/runwords/text_helpers.hpp"
#include "engine/backup/records/run_control.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {

namespace {
// Ties the trace's begin to its finish, so both must use the same key.
const char* const reviewKey = "review";

// Joins and tidies by text alone, without touching the disk: "/d/Photos" and "a/../b.jpg" give
// "/d/Photos/b.jpg". The entries must be relative, because an absolute one would replace the root.
std::vector<std::filesystem::path> urlsUnder(const std::filesystem::path& root,
                                             const std::vector<std::string>& relative) {
  std::vector<std::filesystem::path> urls;
  urls.reserve(relative.size());
  for (const auto& path : relative) urls.push_back((root / path).lexically_normal());
  return urls;
}
}  // namespace

// Looks at one copy only, the first destination in order that the summary lists as verified. The
// checks run in the background and the result returns through the relay to runReviewEnded.
void RunModel::reviewNewFiles(const RunSummary& summary) {
  std::optional<Destination> reviewed;
  for (const Destination& copy : destinations())
    if (std::find(summary.verifiedCopies.begin(), summary.verifiedCopies.end(), copy.copy) !=
        summary.verifiedCopies.end()) {
      reviewed = copy;
      break;
    }
  // The run's list itself, shared: its paths are read off the GUI thread.
  std::shared_ptr<const FileList::Paths> relative;
  if (reviewed)
    if (const auto found = state_.newFiles.find(reviewed->copy); found != state_.newFiles.end())
      relative = found->second.shared();
  const std::size_t count = relative ? relative->size() : 0;
  std::optional<std::filesystem::path> cardFolder;
  // The card itself is searched for empty files, so a card is reviewed even when nothing new was
  // copied. A phone offers no folder for this.
  if (!state_.phoneName && state_.card) cardFolder = state_.card->url;
  // Leaves before the reviewing flag is raised, as no background work would follow to lower it.
  if (count == 0 && !cardFolder) return;

  set(Field::reviewing, &RunState::reviewing, true);
  set(Field::reviewChecked, &RunState::reviewChecked, static_cast<int>(count));
  if (services_.trace) services_.trace->begin(reviewKey, DemoWorker::code, reviewStartSentence());

  // A newer review lets the older one run out; only the newest may store its flags.
  auto task = std::make_shared<ReviewTask>();
  reviewTask_ = task;
  // The files' paths are made off the GUI thread: a big card's would hold the hand back still.
  background_([this, relay = relay_, task, cardFolder, relative = std::move(relative),
               root = reviewed ? reviewed->url : std::filesystem::path(),
               checks = services_.review] {
    // From here to the post the work uses only what was captured, never the state, which the GUI
    // thread may be changing meanwhile.
    const std::vector<std::filesystem::path> files =
        relative ? urlsUnder(root, *relative) : std::vector<std::filesystem::path>{};
    std::vector<ReviewFlag> flags;
    if (checks) {
      if (cardFolder) flags = checks->emptyFiles(*cardFolder);
      // The check gets the task's own control, the one that cancelReview and the destructor stop.
      auto copied = checks->check(files, &task->control);
      flags.insert(flags.end(), copied.begin(), copied.end());
    }
    relay->post([this, task, flags = std::move(flags), checked = files.size()] {
      // cancelReview has already emptied the flags, and a late result would bring them back.
      if (task->control.stopped()) return;
      runReviewEnded(flags, static_cast<int>(checked));
    });
  });
}

void RunModel::reviewNewFiles() {
  if (state_.summary) reviewNewFiles(*state_.summary);
}

void RunModel::runReviewEnded(std::vector<ReviewFlag> flags, int checked) {
  // Counted before the move below, which leaves the vector without its flags.
  const std::size_t count = flags.size();
  set(Field::reviewFlags, &RunState::reviewFlags, std::move(flags));
  set(Field::reviewing, &RunState::reviewing, false);
  if (services_.trace)
    services_.trace->finish(
        reviewKey, DemoWorker::code,
        count > 0
            ? "Code flagged " + countNoun(static_cast<std::int64_t>(count), "file") +
                  " for you to look at. Nothing is moved or deleted."
            : "Code found nothing worth a second look in " + countNoun(checked, "new file") + ".");
}

// The background work shares ownership of the task, so dropping it here is fine while a check
// still runs. The flags go, but the number of checked files stays.
void RunModel::cancelReview() {
  if (reviewTask_) reviewTask_->control.stop();
  reviewTask_.reset();
  set(Field::reviewFlags, &RunState::reviewFlags, std::vector<ReviewFlag>{});
  set(Field::reviewing, &RunState::reviewing, false);
}

// A phone's name goes before the card's, and the source stays unset when there is neither.
std::string RunModel::reviewListText() const {
  ReviewListFacts facts;
  facts.cameraName = cameraProfile().name;
  if (state_.phoneName)
    facts.source = state_.phoneName;
  else if (state_.card)
    facts.source = state_.card->name;
  facts.when = localDateTime(clock_.now());
  for (const Destination& copy : destinations()) facts.copies.push_back(copy.label);
  facts.checked = state_.reviewChecked;
  facts.flags = state_.reviewFlags;
  return app::reviewListText(facts);
}

// Fixes the text at the moment of asking, so changes made while the save dialog is open do not
// alter the list. It waits in pendingReviewList_ for saveReviewList or cancelReviewListSave.
void RunModel::exportReviewList() {
  pendingReviewList_ = reviewListText();
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  Q_EMIT reviewListSaveAsked(
      QString::fromStdString(reviewListFileName(cameraProfile().name, clock_.now())), downloads);
}

// Uses the pending text up, whether or not the save works, so another try needs a new
// exportReviewList. An empty path returns false and leaves the text pending.
bool RunModel::saveReviewList(const QString& path) {
  if (!pendingReviewList_ || path.isEmpty()) return false;
  const std::string text = std::move(*pendingReviewList_);
  pendingReviewList_.reset();
  QSaveFile file(path);
  // QSaveFile puts the data in place only at commit, so a failed open or a short write leaves an
  // existing file as it was.
  const bool saved = file.open(QIODevice::WriteOnly) &&
                     file.write(text.data(), static_cast<qint64>(text.size())) ==
                         static_cast<qint64>(text.size()) &&
                     file.commit();
  if (!saved) {
    logLine("could not save the worth-a-look list to " + path.toStdString() + ": " +
            file.errorString().toStdString());
    showToast("I couldn't save the list. Try another folder.");
  }
  return saved;
}

void RunModel::cancelReviewListSave() { pendingReviewList_.reset(); }

}  // namespace vessik::app
