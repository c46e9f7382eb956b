// What the hand-back screen and the refine sheet read of the Tidier besides its fields, the
// receipt file, and the file manager's "show" for both.

#include <QSaveFile>

#include "Vessik/tidy/hand_back_words.hpp"
#include "Vessik/tidy/refine_sheet_words.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "engine/core/locale_text.hpp"
#include "engine/core/log.hpp"

namespace vessik::app {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// A missing value becomes an invalid QVariant rather than empty text, so the screen can tell
// "nothing to show" from a text that happens to be empty.
QVariant optionalText(const std::optional<std::string>& value) {
  return value ? QVariant(text(*value)) : QVariant();
}

// Trailing slashes are dropped first, so "/a/b/" gives "b" and not an empty name. A lone "/" keeps
// its one character through the loop and then gives empty text, because nothing follows the slash.
QString lastComponent(const std::filesystem::path& path) {
  std::string clean = path.generic_string();
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  const auto slash = clean.rfind('/');
  return text(slash == std::string::npos ? clean : clean.substr(slash + 1));
}

// Reads the first three parts by position, in the order caption, figure, detail, without checking
// the size: callers must pass at least three.
QVariantMap card(const std::vector<std::string>& parts) {
  return {{"caption", text(parts[0])}, {"figure", text(parts[1])}, {"detail", text(parts[2])}};
}

}  // namespace

// Answers from a cache as long as state_ holds the same scan and plan objects; the key compares
// the pointers, not the contents. The returned reference is to the cached list, so a later call
// that finds a new scan or plan replaces what it refers to.
const std::vector<SplittableFolder>& Tidier::splitSuggestions() const {
  const auto key = std::make_pair(state_.scan.value, state_.plan.value);
  // The flag is needed for the first call: with neither scan nor plan the key is a pair of null
  // pointers, which alone would not show whether an answer was ever made.
  if (!suggestionsMade_ || key != suggestionsOf_) {
    suggestionsOf_ = key;
    suggestionsMade_ = true;
    // Without a plan the list is empty. The scan goes in as a raw pointer and may be null here.
    suggestions_ = key.second ? vessik::app::splitSuggestions(key.first.get(), *key.second, "")
                              : std::vector<SplittableFolder>{};
    // Counts the times the list was worked out, not the calls; a call answered from the cache
    // leaves it alone.
    ++suggestionCounts_;
  }
  return suggestions_;
}

// Builds the map afresh at each call from state_, and gives an empty one until there is both a
// summary and a plan. Captions take the time of the call through now().
QVariantMap Tidier::handBackView() const {
  const TidyState& s = state_;
  if (!s.summary || !s.plan) return {};
  const TidySummary& summary = *s.summary;
  QVariantMap view;
  view["caption"] = text(receiptCaption(now()));
  view["receiptName"] = text(receiptFileName(s.sourceName));
  view["inPlace"] = summary.mode == TidyMode::inPlace;
  // After an undo the map ends here: the keys for confirmation, rows, undoTitle and split are
  // absent, so a reader must cope without them once "undone" is true.
  if (s.undoneCount) {
    view["undone"] = true;
    view["headline"] = text(undoneHeadline(*s.undoneCount));
    view["showUndo"] = false;
    return view;
  }
  view["undone"] = false;
  view["headline"] = text(handBackHeadline(summary, *s.plan));
  const Confirmation confirmed = confirmation(summary, s.scan ? &*s.scan : nullptr);
  view["confirmation"] = QVariantMap{{"ok", confirmed.ok}, {"text", text(confirmed.text)}};
  QVariantList rows;
  for (const ResultRow& row : resultRows(summary, s.undated))
    rows.append(QVariantMap{{"tone", text(row.tone)},
                            {"title", text(row.title)},
                            {"detail", optionalText(row.detail)},
                            {"count", text(groupedInteger(row.count))}});
  view["rows"] = rows;
  // A running undo keeps the button in view whatever canUndo() says meanwhile, so that its
  // "Undoing…" title can be seen.
  view["showUndo"] = s.undoing || canUndo();
  view["undoTitle"] = s.undoing ? "Undoing…" : "Undo";
  const SplitBlock block = splitBlock(splitSuggestions());
  QVariantList split;
  for (const SplittableFolder& folder : block.rows) {
    // The row shows the last part of the folder while "folder" keeps the whole path for the
    // action: "2023/Trip" is named "Trip", and a folder without a slash is named in full.
    const auto slash = folder.folder.rfind('/');
    split.append(QVariantMap{
        {"folder", text(folder.folder)},
        {"name",
         text(slash == std::string::npos ? folder.folder : folder.folder.substr(slash + 1))},
        {"detail", text(splitRowDetail(folder))}});
  }
  view["split"] = QVariantMap{
      {"caption", text(block.caption)}, {"rows", split}, {"button", text(block.button)}};
  return view;
}

std::string Tidier::receiptText() const {
  if (!state_.summary || !state_.plan) return {};
  return vessik::app::receiptText(*state_.summary, *state_.plan, now());
}

bool Tidier::saveReceipt(const QString& path) {
  if (path.isEmpty() || !state_.summary || !state_.plan) return false;
  const std::string receipt = receiptText();
  QSaveFile file(path);
  // The steps stop at the first failure. QSaveFile writes to a temporary file and replaces the one
  // at the path only in commit(), so a failed open or a short write leaves an earlier receipt as
  // it was.
  const bool saved = file.open(QIODevice::WriteOnly) &&
                     file.write(receipt.data(), static_cast<qint64>(receipt.size())) ==
                         static_cast<qint64>(receipt.size()) &&
                     file.commit();
  // The screen stays as it was: the log line is the only trace of a failed write.
  if (!saved)
    logLine("could not save the tidy receipt to " + path.toStdString() + ": " +
            file.errorString().toStdString());
  return saved;
}

void Tidier::revealTidied() {
  if (state_.summary && services_.desktop) services_.desktop->reveal({state_.summary->target});
}

// A null or invalid variant means no folder picked yet, while a given text is passed on as it is,
// since an empty folder has a meaning of its own in the refine state: the root itself.
void Tidier::refineTidied(const QVariant& folder) {
  if (!state_.plan) return;
  startRefining(state_.plan->target,
                folder.isNull() || !folder.isValid()
                    ? std::nullopt
                    : std::optional<std::string>(folder.toString().toStdString()));
}

// The map has a fixed part and parts that come and go: headline, cards and landings need both a
// picked folder and a plan, and doneLine needs a finished refine.
QVariantMap Tidier::refineView() const {
  if (!state_.refining) return {};
  const TidyRefining& r = *state_.refining;
  QVariantMap view;
  view["state"] = text(refineSheetState(r));
  view["rootName"] = lastComponent(r.root);
  view["working"] = r.working;
  // The fraction is -1 when nothing is being read or the total is still 0, which also avoids
  // dividing by zero. With 30 of 120 done it is 0.25.
  view["readingFraction"] =
      r.reading && r.reading->total > 0
          ? static_cast<double>(r.reading->done) / static_cast<double>(r.reading->total)
          : -1.0;
  view["picked"] = r.folder ? QVariant(text(*r.folder)) : QVariant();
  const std::vector<FootageCollection> collections = refineCollections();
  QVariantList choices;
  for (const RefineChoice& choice : refineChoices(!collections.empty()))
    choices.append(QVariantMap{{"split", toString(choice.split)},
                               {"title", text(choice.title)},
                               {"subtitle", optionalText(choice.subtitle)},
                               {"available", choice.available},
                               {"picked", choice.split == r.split}});
  view["choices"] = choices;
  // Files are counted only for a picked folder; refineRows_ is dereferenced then, so it must be
  // set whenever r.folder is.
  const RefineFigures figures =
      refineFigures(r, r.folder ? static_cast<int>(refineRows_->filesIn(*r.folder).size()) : 0);
  if (r.folder && r.plan) {
    view["headline"] = text(refineHeadline(*r.folder, r.split, figures.folders));
    view["insideLine"] = text(refineInsideLine(lastComponent(r.root).toStdString()));
    view["now"] = card(refineNowCard(figures));
    view["after"] = card(refineAfterCard(figures));
    // When no slash is found the whole folder is kept: "a/b" gives "b", "a" stays "a", and the
    // empty top-level folder stays empty.
    const std::string folderName =
        r.folder->substr(r.folder->rfind('/') == std::string::npos ? 0 : r.folder->rfind('/') + 1);
    view["folderName"] = text(folderName);
    QVariantList landings;
    for (const TidyLanding& landing : r.plan->landings(2)) {
      QStringList names;
      for (const std::string& name : landing.names) names.append(text(name));
      const auto slash = landing.folder.rfind('/');
      landings.append(QVariantMap{
          {"name",
           text(slash == std::string::npos ? landing.folder : landing.folder.substr(slash + 1))},
          {"count", text(groupedInteger(landing.count))},
          {"names", names}});
    }
    view["landings"] = landings;
    view["stayLine"] = optionalText(stayLine(figures));
    if (r.split == TidySplit::collections)
      view["collectionsNote"] = optionalText(collectionsNote(collections, *r.folder));
  }
  if (r.done) view["doneLine"] = text(refineDoneLine(r.done->placed, figures.folders));
  view["problem"] = optionalText(r.problem);
  const RefineButtons buttons = refineButtons(r, figures);
  view["buttons"] = QVariantMap{{"applied", buttons.applied},
                                {"splitTitle", text(buttons.splitTitle)},
                                {"splitEnabled", buttons.splitEnabled},
                                {"undoEnabled", buttons.undoEnabled}};
  return view;
}

// Needs an open refine with a picked folder. The empty folder is handled apart because joining an
// empty path to the root would add a trailing separator to it.
void Tidier::revealRefined() {
  if (!state_.refining || !state_.refining->folder || !services_.desktop) return;
  const TidyRefining& r = *state_.refining;
  // The top level is the root itself.
  services_.desktop->reveal({r.folder->empty() ? r.root : r.root / *r.folder});
}

}  // namespace vessik::app
