// What the Tidy window reads of the Tidier besides its fields: the frame's title, steps and
// column widths, and the check-in screens' words.

#include "Vessik/tidy/check_in_words.hpp"
#include "Vessik/tidy/tidier.hpp"
#include "Vessik/tidy/tidy_frame.hpp"

namespace vessik::app {
namespace {

QString viewText(const std::string& value) { return QString::fromStdString(value); }

QVariantMap findingMap(const Finding& finding) {
  return {{"symbol", viewText(finding.symbol)},
          {"title", viewText(finding.title)},
          {"detail", viewText(finding.detail)},
          {"count", viewText(finding.count)}};
}

QVariantList findingList(const std::vector<Finding>& list) {
  QVariantList out;
  for (const Finding& finding : list) out.append(findingMap(finding));
  return out;
}

}  // namespace

QString Tidier::titleText() const { return viewText(tidyTitle(state_.sourceName)); }

QVariantList Tidier::stepsValue() const {
  QVariantList out;
  // Labels arrive as written and are put in upper case here, for display.
  for (const TidyStep& step : tidySteps(state_.stage, state_.mode))
    out.append(QVariantMap{{"number", step.number},
                           {"label", viewText(step.label).toUpper()},
                           {"current", step.current},
                           {"passed", step.passed},
                           {"opacity", step.opacity}});
  return out;
}

QVariantList Tidier::columnWidths(double width, bool peek) const {
  QVariantList out;
  // The qualified name is needed: inside the class, the method of the same name hides the free
  // function.
  for (double w : vessik::app::columnWidths(width, state_.stage, peek)) out.append(w);
  return out;
}

// Gathers the check-in screen's values. The phase is rebuilt on each call because progress keeps
// changing, while the findings are worked out once per scan. "phase" is missing when nothing is
// being read and "findings" when there is no scan.
QVariantMap Tidier::checkInView() const {
  QVariantMap view;
  view["volumeLine"] = viewText(volumeLine_);
  if (state_.reading) {
    const PhaseLine line = phaseLine(*state_.reading);
    view["phase"] = QVariantMap{{"name", viewText(line.name)},
                                {"count", viewText(line.count)},
                                {"determinate", line.determinate},
                                {"done", state_.reading->done},
                                {"total", state_.reading->total}};
  }
  // Compared by pointer, so a new scan object refreshes the findings even if its contents are
  // equal. findingsOf_ keeps the scan alive, so its address cannot be reused meanwhile.
  if (state_.scan.value != findingsOf_) {
    findingsOf_ = state_.scan.value;
    // Cleared before the check for a scan, so that findings of a scan since dropped do not linger.
    findings_.clear();
    if (findingsOf_) {
      ++findingsCounts_;
      const Findings found = findings(*findingsOf_);
      findings_["tiles"] = findingList(found.tiles);
      findings_["cameras"] = findingList(found.cameras);
      findings_["skipped"] = findingList(found.skipped);
      // An invalid QVariant keeps the key in the map, so the screen can test it for absence;
      // dateSpan below does the same.
      findings_["undated"] = found.undated ? QVariant(findingMap(*found.undated)) : QVariant();
      findings_["countLine"] = viewText(countLine(*findingsOf_));
      const auto span = dateSpan(*findingsOf_);
      findings_["dateSpan"] = span ? QVariant(viewText(*span)) : QVariant();
      findings_["cameraCount"] = viewText(cameraCount(*findingsOf_));
    }
  }
  if (findingsOf_) view["findings"] = findings_;
  return view;
}

}  // namespace vessik::app
