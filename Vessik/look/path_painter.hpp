#pragma once

#include <QPainterPath>

#include "path_data.hpp"

namespace vessik::app {

// Path data as a QPainterPath, in the data's own units.
QPainterPath toPainterPath(const PathData& path);

}  // namespace vessik::app
