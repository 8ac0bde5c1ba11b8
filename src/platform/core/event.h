// Multicast events for static game events (a state changed, a camera mode changed).
//
// Raising calls subscribers synchronously in subscription order. Subscribing or removing during a
// raise is safe: a subscriber removed mid-raise is not called afterwards, one added mid-raise is
// called from the next raise on. A subscription may name an owner object; once the owner is
// destroyed the subscriber is never called again (and is dropped). An exception thrown by a
// subscriber is logged and ends only that subscriber's call.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace engine {

struct Connection {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

template <class Signature>
class Event;

template <class... Args>
class Event<void(Args...)> {
public:
    using Handler = std::function<void(Args...)>;

    Connection Add(Handler handler) { return AddImpl(std::move(handler), nullptr); }
    // The handler is skipped and dropped once `owner` is destroyed.
    Connection Add(const Object* owner, Handler handler) { return AddImpl(std::move(handler), owner); }

    void Remove(Connection c) {
        for (auto& s : subs_)
            if (s.id == c.id) s.removed = true;
        if (raising_ == 0) Compact();
    }
    void RemoveAll(const Object* owner) {
        for (auto& s : subs_)
            if (s.owner && s.owner == owner->slot()) s.removed = true;
        if (raising_ == 0) Compact();
    }

    void Raise(Args... args) {
        ++raising_;
        const size_t count = subs_.size();  // handlers added during the raise wait for the next one
        for (size_t i = 0; i < count; ++i) {
            if (subs_[i].removed) continue;
            if (subs_[i].owner && !subs_[i].owner->target) {
                subs_[i].removed = true;
                continue;
            }
            Handler h = subs_[i].handler;  // the vector may grow inside the call
            try {
                h(args...);
            } catch (const std::exception& e) {
                Debug::LogError(std::string("Exception in event handler: ") + e.what());
            } catch (...) {
                Debug::LogError("Exception in event handler");
            }
        }
        if (--raising_ == 0) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

    size_t size() const {
        size_t n = 0;
        for (auto& s : subs_) n += !s.removed && (!s.owner || s.owner->target);
        return n;
    }
    void Clear() {
        for (auto& s : subs_) s.removed = true;
        if (raising_ == 0) Compact();
    }

private:
    struct Sub {
        std::uint64_t id;
        Handler handler;
        std::shared_ptr<ObjectSlot> owner;
        bool removed = false;
    };

    Connection AddImpl(Handler handler, const Object* owner) {
        Sub s{++nextId_, std::move(handler), owner ? owner->slot() : nullptr};
        subs_.push_back(std::move(s));
        return Connection{subs_.back().id};
    }
    void Compact() {
        std::erase_if(subs_, [](const Sub& s) { return s.removed || (s.owner && !s.owner->target); });
    }

    std::vector<Sub> subs_;
    std::uint64_t nextId_ = 0;
    int raising_ = 0;
};

}  // namespace engine
