/*
 * Backs three QML types: a tap counter, a lookup from a verdict's case name to its words, tone and
 * ink, and a slot that sizes itself around a rotated child. Verdict lookups build a new Verdict
 * for each call through verdictOf() and keep no state. The slot turns changes of angle, size or
 * child into polish requests, and updatePolish() then measures and places the child.
 */
#include "stamp_items.hpp"

#include <QJSEngine>

#include "look/rotated_slot.hpp"
#include "look/verdict.hpp"

namespace vessik::app {
namespace {

// Gives nullopt for a name that is no verdict kind, which the callers turn into an empty string or
// false. Callers whose answer takes no copies leave them at 0.
std::optional<Verdict> verdictOf(const QString& kind, int copies = 0) {
  Verdict verdict;
  if (!verdictKindNamed(kind.toStdString(), verdict.kind)) return std::nullopt;
  verdict.copies = copies;
  return verdict;
}

}  // namespace

HapticsSingleton* HapticsSingleton::instance() {
  static HapticsSingleton* shared = new HapticsSingleton(nullptr);
  return shared;
}

HapticsSingleton* HapticsSingleton::create(QQmlEngine*, QJSEngine*) {
  // QML receives the same object that C++ reaches through instance(), so both see one tap count.
  // C++ ownership keeps the engine from deleting it.
  QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
  return instance();
}

void HapticsSingleton::levelChange() {
  ++taps_;
  Q_EMIT tapped();
}

VerdictsSingleton* VerdictsSingleton::create(QQmlEngine*, QJSEngine*) {
  static VerdictsSingleton* shared = new VerdictsSingleton(nullptr);
  QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
  return shared;
}

bool VerdictsSingleton::known(const QString& kind) const { return verdictOf(kind).has_value(); }

QString VerdictsSingleton::word(const QString& kind, int copies) const {
  const auto v = verdictOf(kind, copies);
  return v ? QString::fromStdString(v->word()) : QString();
}

QString VerdictsSingleton::subLine(const QString& kind, int copies) const {
  const auto v = verdictOf(kind, copies);
  return v ? QString::fromStdString(v->subLine()) : QString();
}

QString VerdictsSingleton::symbol(const QString& kind) const {
  const auto v = verdictOf(kind);
  return v ? QString::fromUtf8(v->symbol().data(), static_cast<qsizetype>(v->symbol().size()))
           : QString();
}

QString VerdictsSingleton::tone(const QString& kind) const {
  const auto v = verdictOf(kind);
  if (!v) return QString();
  switch (v->tone()) {
    case Verdict::Tone::good:
      return "good";
    case Verdict::Tone::caution:
      return "caution";
    case Verdict::Tone::failure:
      return "failure";
  }
  return QString();
}

bool VerdictsSingleton::isClear(const QString& kind) const {
  const auto v = verdictOf(kind);
  return v && v->isClear();
}

QString VerdictsSingleton::paperInk(const QString& kind) const {
  const auto v = verdictOf(kind);
  if (!v) return QString();
  const std::string_view ink = vessik::app::paperInk(v->tone());
  return QString::fromUtf8(ink.data(), static_cast<qsizetype>(ink.size()));
}

RotatedSlot::RotatedSlot(QQuickItem* parent) : QQuickItem(parent) {}

void RotatedSlot::setDegrees(double degrees) {
  if (degrees == degrees_) return;
  degrees_ = degrees;
  Q_EMIT degreesChanged();
  polish();
}

QQuickItem* RotatedSlot::child() const {
  // The first child is the one laid out; further children get no size or position from the slot.
  const auto children = childItems();
  return children.isEmpty() ? nullptr : children.first();
}

void RotatedSlot::itemChange(ItemChange change, const ItemChangeData& data) {
  if (change == ItemChildAddedChange) {
    // The layout is measured from the child's implicit size, so a change of its text or font has
    // to bring a new polish.
    connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
  }
  if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
  QQuickItem::itemChange(change, data);
}

void RotatedSlot::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) polish();
}

// Measures twice: with no proposal for the width the slot would like, and with the width it was
// given for the height it then needs. The child is sized and centred last, from the same proposal.
void RotatedSlot::updatePolish() {
  QQuickItem* item = child();
  if (!item) {
    setImplicitSize(0, 0);
    return;
  }
  // A child proposed a width takes it (its text shrinks to fit); its height stays its own.
  const MeasureChild measure = [item](std::optional<double> proposed) {
    if (!proposed) return SlotSize{item->implicitWidth(), item->implicitHeight()};
    // A child narrower than the proposal keeps its own width: proposed 100 with an implicit width
    // of 80 gives 80.
    return SlotSize{std::min(*proposed, item->implicitWidth()), item->implicitHeight()};
  };
  const SlotSize ideal = rotatedSlotSize(measure, std::nullopt, degrees_);
  // widthValid() holds when a width was set explicitly. Otherwise width() merely follows the
  // implicit width set below, and proposing it would feed the slot's own result back in.
  const std::optional<double> proposed =
      widthValid() ? std::optional<double>(width()) : std::nullopt;
  const SlotSize own = rotatedSlotSize(measure, proposed, degrees_);
  // The implicit width stays the ideal one even when the child had to shrink, so a narrow slot
  // still reports how wide it would like to be.
  setImplicitSize(ideal.width, own.height);
  const SlotSize childSize = rotatedSlotChildSize(measure, proposed, degrees_);
  const double w = widthValid() ? width() : ideal.width;
  const double h = heightValid() ? height() : own.height;
  item->setSize({childSize.width, childSize.height});
  // Centres the unrotated box; a child 80 wide in a slot 100 wide sits at x 10. The result is
  // negative when the child is larger than the slot.
  item->setPosition({(w - childSize.width) / 2, (h - childSize.height) / 2});
}

}  // namespace vessik::app
