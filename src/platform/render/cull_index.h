// Where the enabled renderers stand, for cameras to cull: a grid of square cells over x and z,
// each holding its members' world boxes and the box around all of them. A member stays filed
// until its transform moves, its mesh changes, its object changes layer or gains a component, or
// it is disabled; such members are re-filed at the next query, once per frame however many
// cameras ask. A camera over a still city then tests a few hundred cell boxes and the records of
// the cells it sees, and never touches a renderer that stands still unless it draws it or has an
// OnWillRenderObject to call.
//
// Internal to the renderer: Renderer keeps it current, Camera queries it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/geometry.h"

namespace engine {

class Renderer;

class CullIndex {
public:
    // Cells are this many metres on a side: about a street's width, so a cell holds a few
    // dozen city objects and a camera's view covers tens of cells.
    static constexpr float kCellSize = 32.0f;

    static CullIndex& Instance();

    // What a camera needs to know of a member before touching the renderer itself.
    struct Member {
        Renderer* renderer;
        Bounds box;
        std::uint32_t layerBit;  // 1 << layer
        bool hasMesh;
        // Some component of the object may still have an OnWillRenderObject: true until a call
        // round found none, and again when the object gains a component.
        bool wantsCallback;
    };

    // Renderer enable, disable and change notices. Filing waits for the next query, when the
    // object's placement for the frame is settled.
    void Add(Renderer& r);
    void Remove(Renderer& r);
    void MarkMoved(Renderer& r);

    // After a call round: whether the object still has components that want the call.
    void SetWantsCallback(Renderer& r, bool wants);

    // How a box lies against a camera's view volume.
    enum class Overlap { Outside, Partly, Inside };

    // Files what moved, then calls visit(Member&) for every member whose box `classify`
    // (const Bounds& -> Overlap) does not put Outside; a cell box Inside admits all its members
    // untested. With onlyCallbacks, only members that want OnWillRenderObject are visited, cells
    // without one are skipped, and movers that want no call stay unfiled (their records keep the
    // old box) until a query that wants everything. Callbacks must not enable, disable or move
    // renderers; collect and act afterwards.
    template <class Classify, class Visit>
    void Query(unsigned stamp, bool onlyCallbacks, Classify&& classify, Visit&& visit) {
        Refresh(stamp, onlyCallbacks);
        auto look = [&](Cell& cell) {
            if (cell.members.empty()) return;
            if (cell.boxStale) RecomputeBox(cell);
            Overlap o = classify(cell.box);
            if (o == Overlap::Outside) return;
            for (Member& m : cell.members)
                if ((!onlyCallbacks || m.wantsCallback) && (o == Overlap::Inside || classify(m.box) != Overlap::Outside))
                    visit(m);
        };
        if (!onlyCallbacks) {
            for (Cell& cell : cells_) look(cell);
            return;
        }
        // Few cells hold a member that wants a call (a city holds hundreds of cells): only
        // those, in the same order as the full walk.
        if (callbackCellsStale_) ListCallbackCells();
        for (int c : callbackCells_) look(cells_[static_cast<size_t>(c)]);
    }

    // Files what moved since the last query (as Query does first). With onlyCallbacks, only the
    // movers that may want OnWillRenderObject: headless, where nothing is drawn, a driving
    // vehicle's parts then cost nothing here frame after frame.
    void Refresh(unsigned stamp, bool onlyCallbacks = false);

    // A count that grows whenever a member on one of `layerMask`'s layers is filed, re-filed
    // (moved, changed) or taken out: equal counts mean nothing on those layers changed in
    // between, as of the last Refresh. For pictures kept from an earlier render.
    std::uint64_t changes(unsigned layerMask) const {
        std::uint64_t sum = 0;
        for (int layer = 0; layer < 32; ++layer)
            if ((layerMask >> layer) & 1u) sum += layerChanges_[static_cast<size_t>(layer)];
        return sum;
    }

    int memberCount() const { return members_; }
    // How many renderers the last query re-filed, and how many movers still wait to be.
    int refiledCount() const { return refiled_; }
    int waitingCount() const { return static_cast<int>(moved_.size()); }
    int cellCount() const { return static_cast<int>(cells_.size()); }

private:
    struct Cell {
        std::uint64_t key = 0;  // its entry in cellByKey_
        std::vector<Member> members;
        Bounds box;
        bool boxStale = false;
        int callbacks = 0;  // members with wantsCallback
    };

    void File(Renderer& r, const Bounds& b);
    void AddCallbacks(Cell& cell, int delta);  // keeps callbackCells_ current
    void ListCallbackCells();
    void Unfile(Renderer& r);
    static void RecomputeBox(Cell& cell);
    void Bump(std::uint32_t layerBit);
    static std::uint64_t KeyFor(const Vector3& centre);
    int CellFor(const Vector3& centre);

    std::vector<Cell> cells_;
    std::unordered_map<std::uint64_t, int> cellByKey_;
    std::vector<Renderer*> moved_;
    std::vector<int> callbackCells_;  // cells with callbacks > 0, ascending
    bool callbackCellsStale_ = false;
    unsigned meshEpoch_ = 0;
    int members_ = 0;
    int refiled_ = 0;
    std::uint64_t layerChanges_[32] = {};
};

}  // namespace engine
