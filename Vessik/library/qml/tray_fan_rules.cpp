/*
 * Hands trayFan's thumbs to QML in their own order; a negative count becomes 0, as the unsigned
 * cast would make it huge.
 */
#include "tray_fan_rules.hpp"

#include <QVariantMap>

#include "Vessik/library/tray_fan.hpp"

namespace vessik::app {

QVariantList TrayFanRules::thumbs(int count) const {
  QVariantList out;
  for (const TrayFan::Thumb& thumb : trayFan(static_cast<std::size_t>(std::max(count, 0))).thumbs)
    out.push_back(QVariantMap{{"angle", thumb.angle}, {"dx", thumb.dx}, {"dy", thumb.dy}});
  return out;
}

}  // namespace vessik::app
