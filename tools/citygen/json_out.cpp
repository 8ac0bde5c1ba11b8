/*
 * Turns ordered JSON into diff-friendly text: ToText starts the recursive Write at indent zero and
 * ends with a newline.
 */
#include "citygen/json_out.h"

#include <cmath>

namespace citygen {

Json Num(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    if (r == 0) r = 0;  // no "-0"
    // Under 1e15 the cast cannot overflow: 2.0004 rounds to 2.0 and is stored as integer 2.
    if (std::abs(r) < 1e15 && r == std::floor(r)) return static_cast<long long>(r);
    return r;
}

namespace {

constexpr size_t kLine = 110;

void Write(const Json& v, int indent, std::string& out) {
    std::string flat = v.dump();
    // Scalars and empty containers stay on one line at any length; the key and comma aren't
    // counted.
    if (flat.size() + indent <= kLine || (!v.is_object() && !v.is_array()) || v.empty()) {
        out += flat;
        return;
    }
    const std::string pad(indent + 2, ' ');
    bool obj = v.is_object();
    out += obj ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = v.begin(); it != v.end(); ++it, ++i) {
        out += pad;
        if (obj) out += Json(it.key()).dump() + ": ";
        Write(*it, indent + 2, out);
        if (i + 1 < v.size()) out += ",";
        out += "\n";
    }
    out += std::string(indent, ' ') + (obj ? "}" : "]");
}

}  // namespace

std::string ToText(const Json& value) {
    std::string out;
    Write(value, 0, out);
    out += "\n";
    return out;
}

}  // namespace citygen
