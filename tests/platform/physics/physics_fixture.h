// A test engine with a physics world, and small builders for scenery and bodies.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "support/engine_fixture.h"

namespace testing_support {

// Ties a physics world to the test's engine for as long as the test lives. The world is a member
// of the derived class, so it is built after the engine and destroyed before it.
class PhysicsTest : public EngineTest {
protected:
    PhysicsTest() : world_(engine()) {
        engine().AddSystem(&world_);
        engine::RegisterPhysicsTypes(engine().types());
    }
    // This runs before world_ is destroyed, so the engine isn't left with a pointer to a dead
    // system.
    ~PhysicsTest() override { engine().RemoveSystem(&world_); }

    engine::PhysicsWorld& world() { return world_; }

    // A static slab whose top is at y = 0.
    engine::GameObject* Ground(float halfSize = 200) {
        auto* g = engine::GameObject::Create("Ground");
        // The slab is 1 thick, so a centre at -0.5 puts its top at 0.
        g->transform().SetPosition({0, -0.5f, 0});
        g->AddComponent<engine::BoxCollider>()->SetSize({halfSize * 2, 1, halfSize * 2});
        return g;
    }

    // The position is local under a parent and in world space without one. The size goes to the
    // collider and not to the transform's scale. Without a call to Body the box stays static
    // scenery.
    engine::GameObject* Box(const std::string& name, engine::Vector3 position, engine::Vector3 size,
                            bool trigger = false, engine::GameObject* parent = nullptr) {
        auto* o = parent ? engine().CreateGameObject(name, parent) : engine::GameObject::Create(name);
        if (parent) o->transform().SetLocalPosition(position);
        else o->transform().SetPosition(position);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return o;
    }

    engine::Rigidbody* Body(engine::GameObject* o, float mass = 1) {
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->SetMass(mass);
        return rb;
    }

    engine::PhysicsWorld world_;
};

// Writes every trigger event its object receives into a shared log, as
// "<object> enter|stay|exit <other object>/<other tag>".
class TriggerLog : public engine::Component {
public:
    // Borrowed, so the vector must outlive the component; while it is null, events are dropped.
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(engine::Collider& c) override { Write("enter", c); }
    void OnTriggerStay(engine::Collider& c) override { Write("stay", c); }
    void OnTriggerExit(engine::Collider& c) override { Write("exit", c); }

private:
    void Write(const char* what, engine::Collider& c) {
        if (log) log->push_back(name() + " " + what + " " + c.name() + "/" + c.tag());
    }
};

// Several objects can share one log, which then shows the order of events between them.
inline TriggerLog* Listen(engine::GameObject* o, std::vector<std::string>& log) {
    auto* l = o->AddComponent<TriggerLog>();
    l->log = &log;
    return l;
}

}  // namespace testing_support
