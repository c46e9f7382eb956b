/*
 * Keeps a bounded list of moments, each a text with its worker and time, while the trace is on.
 * begin, step and finish return at once when it is off; otherwise they go through settle and post,
 * which edit a copy of the list and pass it to setMoments to compare, store and signal. A key ties
 * the live moment made by begin to the finish that ends it.
 */
#include "Vessik/foundation/demo_trace.hpp"

#include <QUuid>

#include "Vessik/foundation/gui_thread.hpp"
#include "Vessik/foundation/store_folder.hpp"

namespace vessik::app {

DemoTrace& DemoTrace::shared() {
  static DemoTrace* trace = new DemoTrace(true);  // lives until the process ends
  return *trace;
}

DemoTrace::DemoTrace(bool saves, Clock& clock, QObject* parent)
    : QObject(parent), saves_(saves), clock_(clock) {
  // An instance that does not save ignores the stored setting too.
  if (saves_) isOn_ = vessikDefaults()->value(QStringLiteral("demoTrace"), false).toBool();
}

void DemoTrace::setOn(bool on) {
  assertGuiThread();
  if (on != isOn_) {
    isOn_ = on;
    Q_EMIT isOnChanged();
  }
  if (saves_) vessikDefaults()->setValue(QStringLiteral("demoTrace"), on);
  // isOn_ is already false here, so a listener that calls begin or step while the list empties
  // adds nothing.
  if (!on) setMoments({});
}

void DemoTrace::setMoments(std::vector<Moment> moments) {
  assertGuiThread();
  if (moments == moments_) return;
  moments_ = std::move(moments);
  Q_EMIT momentsChanged();
}

void DemoTrace::post(Moment moment) {
  auto next = moments_;
  next.push_back(std::move(moment));
  // Drops from the front, where the oldest are: one entry over capacity removes exactly one.
  if (next.size() > capacity)
    next.erase(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(next.size() - capacity));
  setMoments(std::move(next));
}

void DemoTrace::settle(const std::string& key) {
  auto next = moments_;
  // A settled moment stays in the list and loses only its live mark, so settling the same key
  // again changes nothing and sends no signal.
  for (auto& m : next)
    if (m.live && m.key && *m.key == key) m.live = false;
  setMoments(std::move(next));
}

DemoTrace::Moment DemoTrace::makeMoment(DemoWorker worker, const std::string& text, bool live,
                                        std::optional<std::string> key) const {
  return Moment{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(),
                worker,
                text,
                clock_.now(),
                live,
                std::move(key)};
}

void DemoTrace::begin(const std::string& key, DemoWorker worker, const std::string& text) {
  if (!isOn_) return;
  // Ends an earlier live moment of this key, so a restart without a finish does not leave two
  // live.
  settle(key);
  post(makeMoment(worker, text, true, key));
}

void DemoTrace::step(DemoWorker worker, const std::string& text) {
  if (!isOn_) return;
  post(makeMoment(worker, text, false, std::nullopt));
}

void DemoTrace::finish(const std::string& key, std::optional<DemoWorker> worker,
                       std::optional<std::string> text) {
  if (!isOn_) return;
  settle(key);
  // The closing moment needs both a worker and a text; with either absent, finish only settles the
  // key.
  if (!worker || !text) return;
  post(makeMoment(*worker, *text, false, std::nullopt));
}

std::optional<std::string> DemoTrace::brainName(bool hasModelBrain, BrainChoice choice) {
  if (!hasModelBrain) return std::nullopt;
  if (choice == BrainChoice::ollama) return "Ollama";
  return "Apple's on-device model";
}

std::pair<DemoWorker, std::string> DemoTrace::guardMoment(
    WordsSource source, const std::vector<std::string>& rejected) {
  // The source is looked at first, so rejections count only when the model's words were not used.
  // Of several rejections, only the first is named in the text.
  if (source == WordsSource::model)
    return {DemoWorker::agent, "Passed the guard: Vessik says the model's words."};
  if (rejected.empty()) return {DemoWorker::code, "Rules answered: code keeps this one exact."};
  return {DemoWorker::code,
          "Guard threw the model's words out: " + rejected.front() + ". Rules speak instead."};
}

}  // namespace vessik::app
