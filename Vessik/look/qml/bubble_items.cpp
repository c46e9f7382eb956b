/*
 * Gives QML the bubble's text rules and its paper. The rules object keeps no state: each call
 * turns the QML map into BubbleFields and hands it to the shared rule functions, converting the
 * result back to Qt types. BubbleShape holds the tail side and colour, and a change to either
 * emits one signal that triggers a redraw from fresh pieces.
 */
#include "bubble_items.hpp"

#include <QJSEngine>
#include <QQuickWindow>

#include "look/bubble_paper.hpp"
#include "look/bubble_rules.hpp"
#include "picture_node.hpp"

namespace vessik::app {
namespace {

// A value QML gave for an optional: undefined and null are absent.
bool present(const QVariant& v) { return v.isValid() && !v.isNull(); }

// Absent and empty differ here: a missing key gives nullopt, while an empty string stays a
// present, empty text.
std::optional<std::string> optionalText(const QVariantMap& fields, const QString& key) {
  const QVariant v = fields.value(key);
  if (!present(v)) return std::nullopt;
  return v.toString().toStdString();
}

// "model" is the model; anything else counts as rules.
BubbleSource sourceOf(const QVariant& record) {
  return record.toMap().value(QStringLiteral("source")).toString() == QLatin1String("model")
             ? BubbleSource::model
             : BubbleSource::rules;
}

BubbleFields fieldsOf(const QVariantMap& m) {
  BubbleFields f;
  f.asked = optionalText(m, QStringLiteral("asked"));
  const QVariant answer = m.value(QStringLiteral("answer"));
  // Text and source are set together, so an answer without a text still counts as one, with an
  // empty text.
  if (present(answer)) {
    f.answerText = answer.toMap().value(QStringLiteral("text")).toString().toStdString();
    f.answerSource = sourceOf(answer);
  }
  f.answering = m.value(QStringLiteral("answering")).toBool();
  const QVariant advice = m.value(QStringLiteral("escalationAdvice"));
  // Just the source is taken from the advice; its presence is what fills the optional.
  if (present(advice)) f.escalationAdviceSource = sourceOf(advice);
  f.rulesTip = present(m.value(QStringLiteral("rulesTip")));
  f.escalationLine = optionalText(m, QStringLiteral("escalationLine"));
  f.tip = optionalText(m, QStringLiteral("tip"));
  f.traceAgentAnswering = m.value(QStringLiteral("traceAgentAnswering")).toBool();
  return f;
}

}  // namespace

// One object serves every engine, so it must stay in C++ ownership; otherwise an engine could
// delete it while another still uses it.
BubbleRulesSingleton* BubbleRulesSingleton::create(QQmlEngine*, QJSEngine*) {
  static BubbleRulesSingleton* shared = new BubbleRulesSingleton(nullptr);
  QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
  return shared;
}

QString BubbleRulesSingleton::line(const QVariantMap& fields) const {
  return QString::fromStdString(bubbleLine(fieldsOf(fields)));
}

QString BubbleRulesSingleton::glowWorker(const QVariantMap& fields) const {
  return bubbleGlowWorker(fieldsOf(fields)) == BubbleWorker::agent ? QStringLiteral("agent")
                                                                   : QStringLiteral("code");
}

bool BubbleRulesSingleton::isEscalating(const QVariantMap& fields) const {
  return bubbleIsEscalating(fieldsOf(fields));
}

QString BubbleRulesSingleton::closeLabel(const QVariantMap& fields) const {
  return QString::fromStdString(bubbleCloseLabel(fieldsOf(fields)));
}

// Example: a space, "a" and a tab narrow the range to 1..2, which can be sent; a tab and a space
// narrow it to 2..2, which cannot.
bool BubbleRulesSingleton::canSend(const QString& draft) const {
  qsizetype from = 0;
  qsizetype to = draft.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (from < to && blank(draft[from])) ++from;
  while (to > from && blank(draft[to - 1])) --to;
  return to > from;
}

BubbleShape::BubbleShape(QQuickItem* parent) : PiecesItem(parent) {
  // Both setters emit changed, so this one connection covers them, and their equality checks avoid
  // needless redraws.
  connect(this, &BubbleShape::changed, this, &BubbleShape::redraw);
}

void BubbleShape::setTailOnLeading(bool v) {
  if (v == tailOnLeading_) return;
  tailOnLeading_ = v;
  Q_EMIT changed();
}

void BubbleShape::setColor(const QColor& c) {
  if (c == color_) return;
  color_ = c;
  Q_EMIT changed();
}

double BubbleShape::margin() { return bubblePaperMargin; }

std::vector<PicturePiece> BubbleShape::pieces(double pixelRatio) const {
  return bubblePaperPieces(size(), pixelRatio, tailOnLeading_, color_);
}

}  // namespace vessik::app
