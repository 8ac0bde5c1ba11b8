/*
 * Files enabled renderers into grid cells so that a camera can reject a whole cell by one box. Add
 * and MarkMoved only put a renderer on a waiting list; Refresh later asks for its world box and
 * lets File place or update its record. Each renderer stores its own cell, slot and waiting-list
 * position, with -1 for none, so whatever shifts an entry must write the new position back. Cell
 * boxes and the list of callback cells are only marked stale on a change and rebuilt when a query
 * needs them.
 */
#include "platform/render/cull_index.h"

#include <bit>
#include <cmath>

#include "platform/render/mesh.h"
#include "platform/render/renderer.h"

namespace engine {

CullIndex& CullIndex::Instance() {
    static CullIndex index;
    return index;
}

void CullIndex::Add(Renderer& r) {
    if (r.cullListed_) return;
    // Set before MarkMoved, which ignores renderers that are not listed.
    r.cullListed_ = true;
    ++members_;
    MarkMoved(r);
}

void CullIndex::Remove(Renderer& r) {
    if (!r.cullListed_) return;
    r.cullListed_ = false;
    --members_;
    Unfile(r);
    if (r.cullMovedSlot_ >= 0) {
        // Swap-remove: a scene unload takes thousands of renderers off this list.
        Renderer* last = moved_.back();
        moved_[static_cast<size_t>(r.cullMovedSlot_)] = last;
        last->cullMovedSlot_ = r.cullMovedSlot_;
        moved_.pop_back();
        // Reset last: when r is itself the final entry, the swap above writes its old slot back
        // into it.
        r.cullMovedSlot_ = -1;
    }
}

void CullIndex::MarkMoved(Renderer& r) {
    if (!r.cullListed_ || r.cullMovedSlot_ >= 0) return;
    r.cullMovedSlot_ = static_cast<int>(moved_.size());
    moved_.push_back(&r);
}

void CullIndex::Refresh(unsigned stamp, bool onlyCallbacks) {
    // A mesh whose geometry changed in place moves every renderer that draws it; which ones
    // those are is not tracked, so all are re-filed (meshes change at load, rarely after).
    if (meshEpoch_ != Mesh::boundsEpoch()) {
        meshEpoch_ = Mesh::boundsEpoch();
        for (Cell& cell : cells_)
            for (Member& m : cell.members) MarkMoved(*m.renderer);
    }
    if (!onlyCallbacks) {
        refiled_ = static_cast<int>(moved_.size());
        for (Renderer* r : moved_) {
            r->cullMovedSlot_ = -1;
            File(*r, r->worldBounds(stamp));
        }
        moved_.clear();
        return;
    }
    // Those that want no call keep their place on the list, in order; filing never touches it.
    refiled_ = 0;
    // Compacts in place, as kept never passes the entry being read. With movers A, B, C and only B
    // wanting a call, A stays at 0, C moves to 1 and B is filed. A renderer without a record, or
    // whose object changed, is filed too.
    size_t kept = 0;
    for (Renderer* r : moved_) {
        if (r->cullCell_ >= 0 && !r->cullObjectChanged_ &&
            !cells_[static_cast<size_t>(r->cullCell_)].members[static_cast<size_t>(r->cullSlot_)].wantsCallback) {
            r->cullMovedSlot_ = static_cast<int>(kept);
            moved_[kept++] = r;
            continue;
        }
        r->cullMovedSlot_ = -1;
        File(*r, r->worldBounds(stamp));
        ++refiled_;
    }
    moved_.resize(kept);
}

std::uint64_t CullIndex::KeyFor(const Vector3& centre) {
    // Floor keeps cells equal around zero: x = -1 falls in cell -1 and x = 1 in cell 0, where
    // truncation would put both in 0. NaN fails the negated test and takes the low edge.
    auto coord = [](float v) -> std::int32_t {
        double c = std::floor(static_cast<double>(v) / kCellSize);
        // Non-finite or absurd positions share the edge cells rather than overflow the key.
        if (!(c > -1e9)) return -1000000000;
        if (c > 1e9) return 1000000000;
        return static_cast<std::int32_t>(c);
    };
    // Going through 32 unsigned bits stops a negative z from spreading its sign over x's half:
    // cells (1, -1) give 0x00000001FFFFFFFF.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(coord(centre.x))) << 32) |
           static_cast<std::uint32_t>(coord(centre.z));
}

int CullIndex::CellFor(const Vector3& centre) {
    const std::uint64_t key = KeyFor(centre);
    auto [it, inserted] = cellByKey_.try_emplace(key, static_cast<int>(cells_.size()));
    if (inserted) {
        cells_.emplace_back();
        cells_.back().key = key;
    }
    return it->second;
}

void CullIndex::SetWantsCallback(Renderer& r, bool wants) {
    if (r.cullCell_ < 0) return;
    Cell& cell = cells_[static_cast<size_t>(r.cullCell_)];
    Member& m = cell.members[static_cast<size_t>(r.cullSlot_)];
    // Needs the old flag, so it runs before the record is overwritten.
    AddCallbacks(cell, static_cast<int>(wants) - static_cast<int>(m.wantsCallback));
    m.wantsCallback = wants;
}

void CullIndex::AddCallbacks(Cell& cell, int delta) {
    bool had = cell.callbacks > 0;
    cell.callbacks += delta;
    // Only crossing zero changes the list: going from 2 to 1 leaves it valid, from 1 to 0 does
    // not.
    if (had != (cell.callbacks > 0)) callbackCellsStale_ = true;
}

void CullIndex::ListCallbackCells() {
    callbackCellsStale_ = false;
    callbackCells_.clear();
    for (size_t c = 0; c < cells_.size(); ++c)
        if (cells_[c].callbacks > 0) callbackCells_.push_back(static_cast<int>(c));
}

void CullIndex::File(Renderer& r, const Bounds& b) {
    // A member keeps what the last call round found unless its object gained a component.
    bool wants = true;
    if (r.cullCell_ >= 0 && !r.cullObjectChanged_)
        wants = cells_[static_cast<size_t>(r.cullCell_)].members[static_cast<size_t>(r.cullSlot_)].wantsCallback;
    r.cullObjectChanged_ = false;
    Member record{&r, b, 1u << r.gameObject().layer(), r.mesh() != nullptr, wants};
    Bump(record.layerBit);
    // A mover mostly stays in its cell from one frame to the next: no map lookup then.
    int target = r.cullCell_ >= 0 && cells_[static_cast<size_t>(r.cullCell_)].key == KeyFor(b.center) ? r.cullCell_
                                                                                                        : CellFor(b.center);
    if (r.cullCell_ == target) {
        Cell& cell = cells_[static_cast<size_t>(target)];
        Member& m = cell.members[static_cast<size_t>(r.cullSlot_)];
        // A change from layer 2 to 5 counts on both, so a picture showing only layer 2 notices the
        // departure.
        if (m.layerBit != record.layerBit) Bump(m.layerBit);
        AddCallbacks(cell, static_cast<int>(record.wantsCallback) - static_cast<int>(m.wantsCallback));
        m = record;
        cell.boxStale = true;  // the box may have shrunk
        return;
    }
    Unfile(r);
    // Fetched after CellFor, which may grow cells_ and invalidate earlier references.
    Cell& cell = cells_[static_cast<size_t>(target)];
    if (cell.members.empty()) {
        cell.box = b;
    } else if (!cell.boxStale) {
        cell.box.Encapsulate(b);
    }
    r.cullCell_ = target;
    r.cullSlot_ = static_cast<int>(cell.members.size());
    cell.members.push_back(record);
    AddCallbacks(cell, static_cast<int>(record.wantsCallback));
}

void CullIndex::Unfile(Renderer& r) {
    if (r.cullCell_ < 0) return;
    Cell& cell = cells_[static_cast<size_t>(r.cullCell_)];
    size_t slot = static_cast<size_t>(r.cullSlot_);
    Bump(cell.members[slot].layerBit);
    AddCallbacks(cell, -static_cast<int>(cell.members[slot].wantsCallback));
    cell.members[slot] = cell.members.back();
    // The last member fills the gap and learns its new slot; if that is r itself, the resets below
    // still win.
    cell.members[slot].renderer->cullSlot_ = r.cullSlot_;
    cell.members.pop_back();
    cell.boxStale = true;
    r.cullCell_ = -1;
    r.cullSlot_ = -1;
}

void CullIndex::Bump(std::uint32_t layerBit) {
    // Turns the bit back into its layer number, 1 << 5 into 5; a zero bit would give 32, past the
    // array's end.
    if (layerBit) ++layerChanges_[static_cast<size_t>(std::countr_zero(layerBit))];
}

void CullIndex::RecomputeBox(Cell& cell) {
    cell.boxStale = false;
    // An empty cell keeps its old box, which Query skips and File replaces with the next member's.
    if (cell.members.empty()) return;
    Vector3 lo = cell.members[0].box.min(), hi = cell.members[0].box.max();
    for (const Member& m : cell.members) {
        lo = Vector3::Min(lo, m.box.min());
        hi = Vector3::Max(hi, m.box.max());
    }
    cell.box.SetMinMax(lo, hi);
}

}  // namespace engine
