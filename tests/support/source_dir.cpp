/*
 * Returns the source root as a path fixed at compile time.
 */
#include "support/source_dir.h"

#include "build_paths.h"

namespace testing_support {

const char* SourceDir() { return CITYBUS_SOURCE_DIR; }

}  // namespace testing_support
