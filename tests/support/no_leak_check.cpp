// Linked into test programs that open a real OpenGL context (see citybus_add_test's GL flag).
// The sanitizer runtime reads these defaults at start-up; without a sanitizer nothing calls them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
