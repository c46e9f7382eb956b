#pragma once
// The desk's phone seen from the front, 120 × 236 points, its screen showing one moment of the
// connection: the trust question, the photo grid, locked, or done. QPainter only and
// re-entrant. The body is fixed in colour; the locked and done symbols follow the appearance.

#include <QSizeF>
#include <optional>
#include <string_view>

#include "palette.hpp"

class QPainter;

namespace vessik::app {

enum class PhoneScreen { trust, grid, locked, done };

/// "trust", "grid", "locked", "done"; none for any other name.
std::optional<PhoneScreen> phoneScreenNamed(std::string_view name);

inline constexpr QSizeF phoneObjectSize{120, 236};

/// Paints the phone with its top-left corner at the painter's origin; the caller scales. Leaves
/// the painter's state as it found it.
void paintPhoneObject(QPainter& painter, PhoneScreen screen, Appearance appearance);

}  // namespace vessik::app
