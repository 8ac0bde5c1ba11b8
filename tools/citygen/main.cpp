// citygen: builds the city and writes the game's scene and prefab files under an asset root.
//
//   citygen --out DIR     write every generated file under DIR (the committed ones: assets)
//   citygen --check DIR   regenerate into a temporary folder and compare with the files under
//                         DIR; exit 1 and name each file that differs or is missing
//   citygen --summary     print the levels and routes with their lengths and limits
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "citygen/city.h"
#include "citygen/content.h"

namespace fs = std::filesystem;

namespace {

void PrintRoute(const citygen::City& city, const citygen::RoutePlan& r) {
    int points = 0;
    for (auto& w : r.waypoints) points += w.type == citygen::WaypointType::Point;
    std::printf("%-34s %-18s -> %-18s %6.0f m  turns %d  roundabouts %d  reference %5.1f s  limit %d:%02d  markers %2zu (points %2d)  bay %s  coins %d\n",
                r.name.c_str(), city.stops[r.start].name.c_str(), city.stops[r.end].name.c_str(), r.route.length(),
                r.route.turns, r.route.roundabouts, citygen::ReferenceSeconds(r.route), r.minutes, r.seconds,
                r.waypoints.size(), points, citygen::ToleranceOf(city.stops[r.end].tightness).name.c_str(), r.coins);
}

bool WriteAll(const fs::path& root, const std::vector<citygen::ContentFile>& files) {
    for (const auto& f : files) {
        fs::path p = root / f.path;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << f.text;
        if (!out) {
            std::fprintf(stderr, "citygen: cannot write %s\n", p.c_str());
            return false;
        }
    }
    return true;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Usage() {
    std::fprintf(stderr, "usage: citygen --out DIR | --check DIR | --summary\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    const citygen::City city = citygen::BuildCity();
    if (mode == "--summary") {
        for (auto& r : city.levels) PrintRoute(city, r);
        for (auto& r : city.infinite) PrintRoute(city, r);
        std::printf("stops %zu, containers %zu, buildings %zu, trees %zu, lanes %zu\n", city.stops.size(), city.containers.size(),
                    city.buildings.size(), city.trees.size(), city.net.lanes().size());
        return 0;
    }
    if (argc < 3) return Usage();
    const fs::path dir = argv[2];
    const auto files = citygen::GenerateContent(city);
    if (mode == "--out") return WriteAll(dir, files) ? 0 : 1;
    if (mode != "--check") return Usage();

    // Regenerate on disk, as a fresh checkout would, and compare byte for byte.
    fs::path tmp = fs::temp_directory_path() / ("citygen-check-" + std::to_string(::getpid()));
    fs::remove_all(tmp);
    if (!WriteAll(tmp, files)) return 1;
    int differing = 0;
    for (const auto& f : files) {
        fs::path committed = dir / f.path;
        if (!fs::exists(committed)) {
            std::printf("missing: %s\n", f.path.c_str());
            ++differing;
        } else if (ReadAll(committed) != ReadAll(tmp / f.path)) {
            std::printf("differs: %s\n", f.path.c_str());
            ++differing;
        }
    }
    fs::remove_all(tmp);
    if (differing) {
        std::printf("%d generated file(s) differ from the committed ones; run: citygen --out %s\n", differing, dir.c_str());
        return 1;
    }
    std::printf("all %zu generated files match\n", files.size());
    return 0;
}
