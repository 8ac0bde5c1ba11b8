// The store addresses the title screen and the result panel open: the game's app-details page and
// the makers' developer pages. They live in config/store_links.json under the asset root:
//
//   {
//     "appDetails": "https://…/store/apps/details?id=…",
//     "startScreenDeveloperPage": "https://…/store/apps/dev?id=…",
//     "resultScreenDeveloperPage": "https://…/store/apps/dev?id=…"
//   }
//
// A flat object of strings. Addresses are ASCII (percent-encode the rest), so the only escapes
// read are \" \\ and \/. The file is read when a link is pressed, not cached: the press is rare
// and an edited file takes effect at once. Whether an address may be opened is the URL service's
// check (https only), not this reader's.
#pragma once

#include <optional>
#include <string>

namespace Orvane::UI {

struct StoreLinks {
    std::string appDetails;
    std::string startScreenDeveloperPage;
    std::string resultScreenDeveloperPage;

    // Where the running engine keeps the file.
    static std::string DefaultPath();
    // The links of a file. A file that cannot be read or parsed is logged as an error naming it
    // and gives no links; an unknown key is logged as a warning and skipped.
    static std::optional<StoreLinks> Load(const std::string& path);
    // The same, for the text of such a file; `origin` names it in messages.
    static std::optional<StoreLinks> Parse(const std::string& text, const std::string& origin);
};

// Opens one link of the file at DefaultPath(), read by `pick`, through the engine's URL service.
// A missing file, an empty address or a refused address is logged; returns whether it opened.
bool OpenStoreLink(std::string StoreLinks::*pick, const char* what);

}  // namespace Orvane::UI
