/*
 * Stores the purchased ids as one encrypted, tab-separated preference string. Each query decrypts
 * and splits it afresh, so no cached copy can go stale.
 */
#include "economy/purchase_record.h"

#include <algorithm>

#include "platform/core/prefs.h"
#include "progress/string_cipher_util.h"

namespace Orvane::Controllers {

std::string PurchaseRecord::Text() {
    std::string stored = engine::PlayerPrefs::GetString(Key, "");
    if (stored.empty()) return stored;
    return Utils::StringCipherUtil::Instance().Decrypt(stored).value_or("");
}

void PurchaseRecord::SetText(const std::string& text) {
    engine::PlayerPrefs::SetString(Key, Utils::StringCipherUtil::Instance().Encrypt(text).value_or(""));
}

std::vector<std::string> PurchaseRecord::Ids() {
    std::vector<std::string> ids;
    const std::string text = Text();
    if (text.empty()) return ids;
    // For "a\tb" the first pass takes "a" and moves from to 2; the second finds no tab, takes "b"
    // and stops.
    size_t from = 0;
    for (;;) {
        size_t tab = text.find('\t', from);
        ids.push_back(text.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
    }
    return ids;
}

// Compares whole ids, so "pack1" is not found in a record holding only "pack10".
bool PurchaseRecord::Contains(std::string_view id) {
    const std::vector<std::string> ids = Ids();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace Orvane::Controllers
