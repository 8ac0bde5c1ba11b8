// The few pieces of the C++20 library that the browser build's toolchain (Emscripten's libc++ 13)
// lacks: <coroutine> (only <experimental/coroutine>), floating-point to_chars/from_chars and
// std::bit_cast. Code calls the names below; on a complete library they are the standard ones.
//
// The replacements are compiled everywhere (namespace engine::compat::fallback) so that the
// desktop tests can hold them to the standard library's own results, digit for digit.
#pragma once

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// clang 14 looks coroutine machinery up in std first; libc++ 13 keeps it in std::experimental.
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if defined(__cpp_lib_to_chars)
#define CITYBUS_FLOAT_CHARCONV 1
#else
#define CITYBUS_FLOAT_CHARCONV 0
#endif

namespace engine::compat {

namespace fallback {
// Shortest text that reads back as the same value, in to_chars' plain form (fixed or scientific,
// whichever is shorter, fixed on a tie) or, with scientific set, always as d.ddde±XX.
std::to_chars_result ToChars(char* first, char* last, float value, bool scientific = false);
std::to_chars_result ToChars(char* first, char* last, double value, bool scientific = false);
// The exact integer digits of a value, as to_chars(..., chars_format::fixed, 0) prints them.
std::to_chars_result ToCharsFixed0(char* first, char* last, double value);
// Reads a decimal number as from_chars(..., chars_format::general) does: no leading whitespace or
// '+', no hex; out of range reports result_out_of_range and leaves value alone.
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
}  // namespace fallback

template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value) {
#if CITYBUS_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return fallback::ToChars(first, last, value);
#endif
}

template <typename T>
std::to_chars_result ToCharsScientific(char* first, char* last, T value) {
#if CITYBUS_FLOAT_CHARCONV
    return std::to_chars(first, last, value, std::chars_format::scientific);
#else
    return fallback::ToChars(first, last, value, true);
#endif
}

inline std::to_chars_result ToCharsFixed0(char* first, char* last, double value) {
#if CITYBUS_FLOAT_CHARCONV
    return std::to_chars(first, last, value, std::chars_format::fixed, 0);
#else
    return fallback::ToCharsFixed0(first, last, value);
#endif
}

template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_integral_v<T>) {
        return std::from_chars(first, last, value);
    } else {
#if CITYBUS_FLOAT_CHARCONV
        return std::from_chars(first, last, value, std::chars_format::general);
#else
        return fallback::FromChars(first, last, value);
#endif
    }
}

template <typename To, typename From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> && std::is_trivially_copyable_v<To>,
                  "BitCast needs two trivially copyable types of one size");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace engine::compat
