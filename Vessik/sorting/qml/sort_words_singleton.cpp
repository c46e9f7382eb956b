/*
 * Wraps the plain word functions for QML: arguments are turned into standard types, the function
 * picks the words, and the result is turned back. The object keeps no state, so an answer depends
 * on the arguments and the locale alone. State maps pass through sortStateFrom, so one with an
 * unknown kind is worded as idle. Optional results reach QML as an empty string, undefined or
 * null, depending on the method.
 */
#include "sort_words_singleton.hpp"

#include "Vessik/sorting/sort_values.hpp"
#include "Vessik/sortwords/sheet_words.hpp"
#include "engine/core/locale_text.hpp"

namespace vessik::app {

namespace {

// Both directions go through UTF-8, so accented folder names survive the round trip.
QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }

}  // namespace

QString SortWordsSingleton::progressTitle(const QVariantMap& state, bool stopping,
                                          const QString& folder) const {
  return qs(sortProgressTitle(sortStateFrom(state), stopping, ss(folder)));
}

// An empty QVariant arrives in QML as undefined, unlike the null that committedName returns.
QVariant SortWordsSingleton::trainFraction(const QVariantMap& state) const {
  const auto fraction = sortTrainFraction(sortStateFrom(state));
  return fraction ? QVariant(*fraction) : QVariant();
}

QString SortWordsSingleton::lead(const QString& folder) const {
  return qs(sortSheetLead(ss(folder)));
}

// The app:: prefix is needed wherever a method shares its name with the free function, because
// inside the class the plain name finds the method.
QString SortWordsSingleton::iCloudNote(int inCloud) const { return qs(app::iCloudNote(inCloud)); }

QString SortWordsSingleton::workingNote(bool stopping, int inCloud) const {
  return qs(app::workingNote(stopping, inCloud));
}

double SortWordsSingleton::sheetWidth(const QVariantMap& state) const {
  return sortSheetWidth(sortStateFrom(state));
}

QVariantMap SortWordsSingleton::buttons(const QVariantMap& state, bool stopping, bool hasPlan,
                                        int collections, bool questionOpen) const {
  // The collection count is passed on only with a plan, so a plan with 0 collections stays
  // distinct from no plan at all.
  const SortSheetButtons b =
      sortSheetButtons(sortStateFrom(state), stopping,
                       hasPlan ? std::optional<int>(collections) : std::nullopt, questionOpen);
  return {{"stop", qs(b.stop.value_or(""))},
          {"stopEnabled", b.stopEnabled},
          {"close", qs(b.close.value_or(""))},
          {"make", qs(b.make.value_or(""))}};
}

// An empty status line counts as none, so the message function never receives an empty text.
QString SortWordsSingleton::message(const QVariantMap& state, const QString& statusLine) const {
  return qs(sortSheetMessage(sortStateFrom(state),
                             statusLine.isEmpty() ? std::nullopt : std::optional(ss(statusLine))));
}

QString SortWordsSingleton::summary(int files, int collections, const QString& folder) const {
  return qs(planSummary(files, collections, ss(folder)));
}

QString SortWordsSingleton::partialLine(const QVariant& partial, const QString& folder) const {
  const QVariantMap value = partial.toMap();
  // A null partial, which partialValue gives when there is none, converts to an empty map and ends
  // here with an empty line.
  if (value.isEmpty()) return {};
  return qs(
      app::partialLine(value.value("looked").toInt(), value.value("total").toInt(), ss(folder)));
}

QString SortWordsSingleton::shownTitle(const QString& id, const QString& name) const {
  return qs(app::shownTitle(ss(id), ss(name)));
}

QVariant SortWordsSingleton::committedName(const QString& typed, const QString& shown) const {
  const auto name = app::committedName(ss(typed), ss(shown));
  return name ? QVariant(qs(*name)) : QVariant::fromValue(nullptr);
}

// Any other text, the empty one included, is labelled as "files".
QString SortWordsSingleton::sourceLabel(const QString& source) const {
  if (source == "user") return qs(app::sourceLabel(FootageCollection::Source::user));
  if (source == "guess") return qs(app::sourceLabel(FootageCollection::Source::guess));
  return qs(app::sourceLabel(FootageCollection::Source::files));
}

QString SortWordsSingleton::question(const QVariantMap& question, const QString& folder) const {
  // Filled by position, in the order id, name, files, months, years. The last three are all ints,
  // so a change of field order in SplitQuestion would swap them without a compile error.
  const SplitQuestion q{ss(question.value("id").toString()), ss(question.value("name").toString()),
                        question.value("files").toInt(), question.value("months").toInt(),
                        question.value("years").toInt()};
  return qs(splitQuestionSentence(q, ss(folder)));
}

QString SortWordsSingleton::monthsLabel(int months) const { return qs(splitMonthsLabel(months)); }

QString SortWordsSingleton::yearsLabel(int years) const {
  return qs(splitYearsLabel(years).value_or(""));
}

QString SortWordsSingleton::grouped(int count) const { return qs(groupedInteger(count)); }

}  // namespace vessik::app
