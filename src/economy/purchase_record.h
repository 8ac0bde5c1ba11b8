// The record of the non-consumable products the player has bought: the plain preference entry
// "purchased_products", the ids joined by a tab and the whole text encrypted with the shared
// cipher (default pass phrase and salt). Absent or empty: nothing bought. The record only grows.
//
// The purchase controller writes it; reading it is how the game knows what is owned. An entry
// that cannot be decrypted throws the cipher's error to the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Orvane::Controllers {

class PurchaseRecord {
public:
    static constexpr const char* Key = "purchased_products";

    // The decrypted text; the empty text when the entry is absent or empty.
    static std::string Text();
    // Encrypts and stores the whole text.
    static void SetText(const std::string& text);
    // The text split at every tab; empty when the text is.
    static std::vector<std::string> Ids();
    static bool Contains(std::string_view id);
};

}  // namespace Orvane::Controllers
