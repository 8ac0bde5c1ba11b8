// The source tree's root (assets/, tests/), for the shared fixtures. Defined once in the testing
// library: a fixture header that named the generated build_paths.h would make every test that
// includes it depend on where the checkout is, and miss ccache from a new clone.
#pragma once

namespace testing_support {

const char* SourceDir();

}  // namespace testing_support
