/*
 * Turns the scene's lanes into sampled paths and answers two questions on them: which lane runs
 * nearest a point, and how to get from one place to another. Build caches one path and one turn
 * angle per lane, under the same index as `lanes`, and the const queries call it first, so they do
 * not depend on Awake having run. Positions found by Nearest are what Way joins, by a
 * shortest-path search over the `next` links.
 */
#include "driving/road_map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace citybus::driving {

void RoadMap::Awake() { Build(); }

void RoadMap::Build() const {
    // The lane count alone decides: changed points under an unchanged count keep the cached paths.
    if (paths_.size() == lanes.size()) return;
    paths_.clear();
    turns_.clear();
    for (const RoadMapLane& l : lanes) {
        paths_.push_back(DrivePath(l.points).Resampled(1.0f));
        const DrivePath& p = paths_.back();
        Vector2 a = p.TangentAt(0), b = p.TangentAt(p.length());
        turns_.push_back(std::atan2(CrossRight(a, b), a.x * b.x + a.y * b.y) * engine::Mathf::Rad2Deg);
    }
}

const DrivePath& RoadMap::LanePath(int lane) const {
    Build();
    return paths_.at(lane);
}

RoadMap::Position RoadMap::Nearest(Vector2 p, Vector2 direction, float maxAngle) const {
    Build();
    Position best;
    best.distance = std::numeric_limits<float>::max();
    const float cosMax = std::cos(maxAngle * engine::Mathf::Deg2Rad);
    float dl = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    Vector2 d = dl > 0 ? direction * (1 / dl) : Vector2{0, 1};
    for (size_t i = 0; i < paths_.size(); ++i) {
        const DrivePath& path = paths_[i];
        float s = path.Project(p);
        Vector2 q = path.At(s);
        float dist = std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y));
        Vector2 t = path.TangentAt(s);
        if (t.x * d.x + t.y * d.y < cosMax) continue;
        if (dist < best.distance) best = {static_cast<int>(i), s, dist};
    }
    return best;
}

DrivePath RoadMap::Way(Position a, Position b) const {
    Build();
    if (!a.valid() || !b.valid()) return {};
    auto slice = [&](int lane, float s0, float s1) {
        const DrivePath& p = paths_[lane];
        std::vector<Vector2> pts{p.At(s0)};
        for (float s = std::ceil(s0) ; s < s1; s += 1.0f)
            if (s > s0) pts.push_back(p.At(s));
        pts.push_back(p.At(s1));
        return DrivePath(std::move(pts));
    };
    // A goal behind the start on the same lane falls through to the search, which has to come back
    // round to it.
    if (a.lane == b.lane && b.s >= a.s) return slice(a.lane, a.s, b.s);

    // Dijkstra over lanes: the cost of a lane is reaching its start.
    auto turnCost = [&](int l) { return std::fabs(turns_[l]) > 30 ? 25.0f : 0.0f; };
    const size_t n = paths_.size();
    std::vector<float> dist(n, std::numeric_limits<float>::infinity());
    std::vector<int> prev(n, -2);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    // Only the successors are seeded, so the start lane can itself be reached again. With 40 m
    // left on it, a successor turning 90 degrees costs 40 + 25 = 65.
    for (int next : lanes[a.lane].next) {
        float c = paths_[a.lane].length() - a.s + turnCost(next);
        if (c < dist[next]) {
            dist[next] = c;
            prev[next] = -1;
            open.push({c, next});
        }
    }
    bool found = false;
    while (!open.empty()) {
        auto [c, l] = open.top();
        open.pop();
        // A cheaper way to this lane was found after this entry was queued.
        if (c > dist[l]) continue;
        if (l == b.lane) {
            found = true;
            break;
        }
        for (int next : lanes[l].next) {
            float nc = c + paths_[l].length() + turnCost(next);
            if (nc < dist[next]) {
                dist[next] = nc;
                prev[next] = l;
                open.push({nc, next});
            }
        }
    }
    if (!found) return {};
    std::vector<int> chain;
    // prev is -1 at the lanes seeded from the start, which ends the walk back.
    for (int l = b.lane; l >= 0; l = prev[l]) chain.push_back(l);
    std::reverse(chain.begin(), chain.end());
    DrivePath way = slice(a.lane, a.s, paths_[a.lane].length());
    // The goal's lane is left out here, as only its part up to b.s is driven.
    for (size_t i = 0; i + 1 < chain.size(); ++i) way.Append(paths_[chain[i]]);
    way.Append(slice(b.lane, 0, b.s));
    return way;
}

}  // namespace citybus::driving
