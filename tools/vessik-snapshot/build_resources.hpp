#pragma once
// Where the build keeps the app's resources (fonts, the city table), the scenes' default.

namespace vessik::app::snapshot {

/// The build folder's resources folder.
const char* buildResources();

}  // namespace vessik::app::snapshot
