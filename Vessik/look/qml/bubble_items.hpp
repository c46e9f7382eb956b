#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QVariantMap>

#include "picture_node.hpp"

class QQmlEngine;
class QJSEngine;

namespace vessik::app {

// The speech bubble's rules for QML. `fields` holds the run's values under their own names:
// asked, answer {text, source}, answering, escalationAdvice {source}, rulesTip (presence),
// escalationLine, tip, and traceAgentAnswering; an absent optional is undefined or null.
class BubbleRulesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BubbleRules)
  QML_SINGLETON
 public:
  explicit BubbleRulesSingleton(QObject* parent) : QObject(parent) {}
  static BubbleRulesSingleton* create(QQmlEngine*, QJSEngine*);
  Q_INVOKABLE QString line(const QVariantMap& fields) const;
  // "code" or "agent".
  Q_INVOKABLE QString glowWorker(const QVariantMap& fields) const;
  Q_INVOKABLE bool isEscalating(const QVariantMap& fields) const;
  Q_INVOKABLE QString closeLabel(const QVariantMap& fields) const;
  // The send button is enabled: the draft with blanks and tabs trimmed from both ends is not
  // empty (line breaks count as text).
  Q_INVOKABLE bool canSend(const QString& draft) const;
};

// The speech bubble's paper: a rounded card (radius 12) with a diamond tail standing out of the
// middle of its leading or trailing edge, card and tail under one soft shadow. The item reaches
// `margin` beyond the card on every side: place it at the card's rectangle grown by `margin`.
// Drawn as the pieces of bubblePaperPieces, so a bubble that grows with its text paints nothing
// again.
class BubbleShape : public PiecesItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool tailOnLeading READ tailOnLeading WRITE setTailOnLeading NOTIFY changed)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
  Q_PROPERTY(double margin READ margin CONSTANT)
 public:
  explicit BubbleShape(QQuickItem* parent = nullptr);
  bool tailOnLeading() const { return tailOnLeading_; }
  void setTailOnLeading(bool v);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  static double margin();

 Q_SIGNALS:
  void changed();

 protected:
  std::vector<PicturePiece> pieces(double pixelRatio) const override;

 private:
  bool tailOnLeading_ = true;
  QColor color_ = Qt::white;
};

}  // namespace vessik::app
