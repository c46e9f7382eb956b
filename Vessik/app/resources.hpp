#pragma once
// Where the app's resources (fonts, the city table) are: beside the binary in a build, in
// "../share/vessik" once installed.

#include <QString>

namespace vessik::app {

/// The environment's VESSIK_RESOURCES when set; else "<binary folder>/resources" when it exists;
/// else "<binary folder>/../share/vessik".
QString resourcesFolder();

}  // namespace vessik::app
