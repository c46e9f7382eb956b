/*
 * Presents a DemoTrace to QML without keeping a copy of its moments. Reads convert the trace's
 * current contents on each call, writes go straight to the trace, and its change signals are
 * passed on so that bindings read again. follow() chooses which trace that is and has to run
 * before any other call, since the rest use trace_ unchecked.
 */
#include "trace_bridge.hpp"

#include <QJSEngine>
#include <QUuid>
#include <QVariantMap>

#include "Vessik/foundation/demo_trace.hpp"

namespace vessik::app {
namespace {
QString wordOf(DemoWorker worker) {
  return worker == DemoWorker::agent ? QStringLiteral("AGENT") : QStringLiteral("CODE");
}
}  // namespace

TraceBridge::TraceBridge() = default;

TraceBridge* TraceBridge::instance() {
  static TraceBridge* bridge = [] {
    auto* made = new TraceBridge;
    // Done before the pointer is handed out, because the constructor leaves trace_ null.
    made->follow(DemoTrace::shared());
    return made;
  }();
  return bridge;
}

TraceBridge* TraceBridge::create(QQmlEngine*, QJSEngine*) {
  QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
  return instance();
}

void TraceBridge::follow(DemoTrace& trace) {
  // Drops the connections to the previous trace; otherwise its changes would still be signalled
  // here, and following the same trace twice would signal each change twice.
  if (trace_) disconnect(trace_, nullptr, this, nullptr);
  // The bridge does not own the trace, which must stay alive while it is followed.
  trace_ = &trace;
  connect(trace_, &DemoTrace::isOnChanged, this, &TraceBridge::isOnChanged);
  connect(trace_, &DemoTrace::momentsChanged, this, &TraceBridge::momentsChanged);
  // The new trace may differ in both switch and moments, so bindings are told at once instead of
  // at its next change.
  Q_EMIT isOnChanged();
  Q_EMIT momentsChanged();
}

bool TraceBridge::isOn() const { return trace_->isOn(); }

void TraceBridge::setOn(bool on) { trace_->setOn(on); }

QVariantList TraceBridge::moments() const {
  QVariantList list;
  for (const DemoTrace::Moment& m : trace_->moments()) {
    QVariantMap moment{{"id", QString::fromStdString(m.id)},
                       {"worker", m.worker == DemoWorker::agent ? "agent" : "code"},
                       {"text", QString::fromStdString(m.text)},
                       {"live", m.live}};
    if (m.key) moment.insert("key", QString::fromStdString(*m.key));
    list.append(moment);
  }
  return list;
}

QString TraceBridge::feedLabel() const {
  const auto& moments = trace_->moments();
  if (moments.empty()) return QStringLiteral("Code and agent demo");
  // A newest moment by the agent with the text "Sorting" reads "AGENT: Sorting".
  return wordOf(moments.back().worker) + ": " + QString::fromStdString(moments.back().text);
}

void TraceBridge::post(const QString& worker, const QString& text) {
  DemoTrace::Moment moment;
  moment.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Any word other than "agent" counts as code, here as well as in hasLiveMoment() and begin().
  moment.worker = worker == "agent" ? DemoWorker::agent : DemoWorker::code;
  moment.text = text.toStdString();
  moment.at = Clock::system().now();
  trace_->post(std::move(moment));
}

bool TraceBridge::hasLiveMoment(const QString& worker, const QString& keyPrefix) const {
  const DemoWorker w = worker == "agent" ? DemoWorker::agent : DemoWorker::code;
  const std::string prefix = keyPrefix.toStdString();
  for (const DemoTrace::Moment& m : trace_->moments()) {
    // A moment without a key does not match, even for an empty prefix, while an empty prefix
    // matches every key.
    if (m.live && m.worker == w && m.key && m.key->starts_with(prefix)) return true;
  }
  return false;
}

void TraceBridge::begin(const QString& key, const QString& worker, const QString& text) {
  trace_->begin(key.toStdString(), worker == "agent" ? DemoWorker::agent : DemoWorker::code,
                text.toStdString());
}

void TraceBridge::settle(const QString& key) { trace_->settle(key.toStdString()); }

}  // namespace vessik::app
