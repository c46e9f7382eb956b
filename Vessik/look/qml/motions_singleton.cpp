/*
 * Looks up motions by name for QML: how long one takes, its easing curve and how far along it is
 * at a given time. Each call resolves the name afresh through named(). Durations and progress also
 * read the reduce-motion setting, whose changes go out as reducedChanged so that QML bindings read
 * the durations again.
 */
#include "motions_singleton.hpp"

#include <QJSEngine>
#include <cmath>

#include "look/motions.hpp"
#include "qml/appearance.hpp"

namespace vessik::app {
namespace {
std::optional<Motion> named(const QString& name) {
  const QByteArray utf8 = name.toUtf8();
  return motionNamed(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}
}  // namespace

MotionsSingleton::MotionsSingleton(QObject* parent) : QObject(parent) {
  connect(ReduceMotionSingleton::instance(), &ReduceMotionSingleton::onChanged, this,
          &MotionsSingleton::reducedChanged);
}

MotionsSingleton* MotionsSingleton::create(QQmlEngine*, QJSEngine*) {
  static MotionsSingleton* shared = new MotionsSingleton(nullptr);
  // The static pointer keeps this object for the whole process, so the QML engine must not delete
  // it.
  QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
  return shared;
}

QVariantList MotionsSingleton::hubHeadings() const {
  QVariantList list;
  for (double r : vessik::app::hubHeadings()) list.append(r);
  return list;
}

int MotionsSingleton::duration(const QString& name) const {
  if (ReduceMotionSingleton::instance()->on()) return 0;
  const auto motion = named(name);
  if (!motion) return 0;
  if (motion->kind == Motion::Kind::spring) {
    // A spring has no duration of its own: it counts as done once its swing has died down to
    // a thousandth of the distance.
    const double omega = 2 * M_PI / motion->response;
    // The swing decays as exp(-dampingFraction * omega * t), solved here for 1/1000. Response 0.5
    // and damping 0.8 give omega 12.57 and 6.908 / 10.05 = 0.687 s, so 687 ms.
    return static_cast<int>(
        std::lround(std::log(1000.0) / (motion->dampingFraction * omega) * 1000));
  }
  return static_cast<int>(std::lround(motion->duration * 1000));
}

QVariantList MotionsSingleton::curve(const QString& name) const {
  const auto motion = named(name);
  // Springs and unknown names get a straight line from (0,0) to (1,1).
  if (!motion || motion->kind != Motion::Kind::curve) return {0.0, 0.0, 1.0, 1.0, 1.0, 1.0};
  const auto& cp = motion->controlPoints;
  return {cp[0], cp[1], cp[2], cp[3], 1.0, 1.0};
}

double MotionsSingleton::progress(const QString& name, double seconds) const {
  if (ReduceMotionSingleton::instance()->on()) return 1;
  const auto motion = named(name);
  return motion ? motionProgress(*motion, seconds) : 1;
}

}  // namespace vessik::app
