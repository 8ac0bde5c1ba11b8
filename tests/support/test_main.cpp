#include <gtest/gtest.h>

#ifdef __EMSCRIPTEN__
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

// Under node every program has the same pid, so temporary names built from it collide between
// test programs that ctest runs side by side: each program gets a temporary directory of its own.
static void UseOwnTempDir() {
    std::random_device random;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("citybus-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);
}
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    UseOwnTempDir();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
