/*
 * Carries QML's calls over to plain C++ functions that choose the words: strings are converted on
 * the way in and out, and ints become counts. No wording is decided here.
 */
#include "folder_view_words_singleton.hpp"

#include <algorithm>

#include "Vessik/sortwords/folder_view_words.hpp"

namespace vessik::app {

namespace {

// A negative int would wrap to a huge size_t, so -1 counts as 0.
std::size_t count(int n) { return static_cast<std::size_t>(std::max(n, 0)); }
QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString FolderViewWordsSingleton::resultsLine(const QString& query, int matches) const {
  // The app:: is needed here and below: inside the class, the member of the same name hides the
  // free function.
  return text(app::resultsLine(query.toStdString(), count(matches)));
}

QString FolderViewWordsSingleton::exportLabel(int checked) const {
  return text(app::exportLabel(count(checked)));
}

QString FolderViewWordsSingleton::finalCutLabel(int checked) const {
  return text(app::finalCutLabel(count(checked)));
}

QVariantMap FolderViewWordsSingleton::shareButton(bool clipMade, bool making) const {
  const ShareButtonState state = shareButtonState(clipMade, making);
  // QML reads these keys by name, so renaming one breaks its readers without a compile error.
  return {{"label", text(state.label)}, {"enabled", state.enabled}, {"help", text(state.help)}};
}

int FolderViewWordsSingleton::shownFileCount(int visible, bool expanded) const {
  return static_cast<int>(app::shownFileCount(count(visible), expanded));
}

bool FolderViewWordsSingleton::rowHasShowAll(int visible, bool searching) const {
  return app::rowHasShowAll(count(visible), searching);
}

QString FolderViewWordsSingleton::rowSelectTitle(int visible, bool allChecked) const {
  return text(app::rowSelectTitle(count(visible), allChecked));
}

QString FolderViewWordsSingleton::rowShowAllTitle(int visible, bool expanded) const {
  return text(app::rowShowAllTitle(count(visible), expanded));
}

}  // namespace vessik::app
