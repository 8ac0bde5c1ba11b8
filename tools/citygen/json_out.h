// JSON text for the committed content files: stable key order, short values on one line and
// longer ones broken over lines, numbers rounded to the millimetre, so that a regenerated file
// is byte-identical and a change to the city shows as a readable diff.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace citygen {

using Json = nlohmann::ordered_json;

// A number rounded to three decimals, written without a trailing ".0" when whole.
Json Num(double v);
std::string ToText(const Json& value);

}  // namespace citygen
