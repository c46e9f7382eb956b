// The build folder's path is defined on this file's compile command alone: the others keep
// commands that any folder's build shares, and compile in batches.
#include "build_resources.hpp"

namespace vessik::app::snapshot {

const char* buildResources() { return VESSIK_RESOURCES_DIR; }

}  // namespace vessik::app::snapshot
