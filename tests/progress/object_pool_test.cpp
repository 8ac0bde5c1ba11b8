/*
 * Exercises the pool of reusable scene objects against a live engine scene. The fixture builds a
 * fresh inactive template and a displaced parent for its tests, and each pool test constructs its
 * own pool from them. Requests and returns are then checked through three visible effects: an
 * object's own active flag, its parent with its local and world position, and the length of the
 * pool's public list. Tests that destroy objects also run a frame, because deferred destruction
 * only completes then.
 */
#include "progress/object_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/core.h"
#include "support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using Orvane::Utils::ObjectPool;

// Carries no data; it gives the typed request something to find on a copy of the template.
class Marker : public engine::Component {};

// A coin template with a marker component, placed at a local offset so that placement rules show;
// the pool's parent stands away from the origin.
class ObjectPoolTest : public testing_support::EngineTest {
protected:
    ObjectPoolTest() {
        engine().types().Register<Marker>("Marker");
        coin = GameObject::Create("Coin");
        coin->AddComponent<Marker>();
        coin->transform().SetLocalPosition({1, 2, 3});
        coin->SetActive(false);  // the template itself is never handed out
        holder = GameObject::Create("Holder");
        // With only this shift between them, a child's world position is its local one plus (10,
        // 0, 0).
        holder->transform().SetPosition({10, 0, 0});
    }

    Transform& Holder() { return holder->transform(); }

    GameObject* coin;
    GameObject* holder;
};

TEST_F(ObjectPoolTest, ConstructorCreatesInactiveObjectsUnderTheParent) {
    for (int size : {-1, 0, 3}) {
        SCOPED_TRACE(size);
        ObjectPool pool(coin, size, &Holder());
        // A negative size counts as zero. The check on size comes before the cast, since casting
        // -1 to size_t would give a huge number.
        ASSERT_EQ(pool.instantiatedObjects.size(), static_cast<size_t>(size < 0 ? 0 : size));
        for (auto& obj : pool.instantiatedObjects) {
            EXPECT_FALSE(obj->activeSelf());
            EXPECT_EQ(obj->transform().parent(), &Holder());
            // Local placement kept, world placement not.
            EXPECT_EQ(obj->transform().localPosition(), Vector3(1, 2, 3));
            EXPECT_EQ(obj->transform().position(), Vector3(11, 2, 3));
        }
        pool.DestroyAllObjects();
    }
}

TEST_F(ObjectPoolTest, HandsOutFreeObjectsFirstAndGrowsWhenNoneIsFree) {
    ObjectPool pool(coin, 1, &Holder());
    GameObject* pooled = pool.instantiatedObjects[0].get();

    GameObject* first = pool.GetObject();
    EXPECT_EQ(first, pooled);
    EXPECT_TRUE(first->activeSelf());

    GameObject* second = pool.GetObject();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->activeSelf());
    ASSERT_EQ(pool.instantiatedObjects.size(), 2u);
    EXPECT_EQ(pool.instantiatedObjects[1], second);

    // The first free one in creation order wins.
    pool.ReturnObjectToPool(second);
    // Returned in reverse order on purpose: a pool that reused the earliest returned object would
    // hand out second here.
    pool.ReturnObjectToPool(first);
    EXPECT_EQ(pool.GetObject(), first);
    EXPECT_NE(pool.GetObject<Marker>(), nullptr);
    EXPECT_EQ(pool.instantiatedObjects.size(), 2u);
}

TEST_F(ObjectPoolTest, ObjectDeactivatedByItsUserIsReusedWhereItWasLeft) {
    ObjectPool pool(coin, 1, &Holder());
    GameObject* obj = pool.GetObject();
    GameObject* elsewhere = GameObject::Create("Elsewhere");
    // The object bypasses ReturnObjectToPool altogether. Clearing its own flag is enough to make
    // it free, and a request without a parent leaves it under its current one.
    obj->transform().SetParent(&elsewhere->transform(), false);
    obj->SetActive(false);

    EXPECT_EQ(pool.GetObject(), obj);
    EXPECT_EQ(obj->transform().parent(), &elsewhere->transform());
    EXPECT_EQ(pool.instantiatedObjects.size(), 1u);
}

// Only the object's own flag counts: under an inactive parent it is still taken.
TEST_F(ObjectPoolTest, OwnActiveFlagDecidesWhatIsFree) {
    ObjectPool pool(coin, 1, &Holder());
    GameObject* obj = pool.GetObject();
    // The object's own flag stays true although it is now inactive in the hierarchy, so the pool
    // of one has nothing free and must grow.
    holder->SetActive(false);
    EXPECT_FALSE(obj->activeInHierarchy());
    GameObject* next = pool.GetObject();
    EXPECT_NE(next, obj);
}

TEST_F(ObjectPoolTest, ReturnAndParentedRequestsKeepLocalPlacement) {
    ObjectPool pool(coin, 0, &Holder());
    GameObject* other = GameObject::Create("Other");
    other->transform().SetPosition({0, 5, 0});

    GameObject* obj = pool.GetObject(&other->transform());
    EXPECT_EQ(obj->transform().parent(), &other->transform());
    // Local (1, 2, 3) under a parent at (0, 5, 0).
    EXPECT_EQ(obj->transform().position(), Vector3(1, 7, 3));
    EXPECT_TRUE(obj->activeSelf());

    // World position is now (4, 5, 0). After the return it must be 10 + 4 = 14 on x, which rules
    // out both keeping the world position and resetting to the template's offset.
    obj->transform().SetLocalPosition({4, 0, 0});
    pool.ReturnObjectToPool(obj);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(obj->transform().parent(), &Holder());
    EXPECT_EQ(obj->transform().position(), Vector3(14, 0, 0));

    GameObject* a = pool.GetObject(&other->transform());
    GameObject* b = pool.GetObject(&other->transform());
    pool.ReturnAllObjectsToPool();
    for (GameObject* o : {a, b}) {
        EXPECT_FALSE(o->activeSelf());
        EXPECT_EQ(o->transform().parent(), &Holder());
    }
}

TEST_F(ObjectPoolTest, AfterDestroyAllObjectsTheNextRequestCreatesAFreshObject) {
    ObjectPool pool(coin, 2, &Holder());
    // A Ref turns false once its object is gone, so it can be tested after the frame, unlike a raw
    // pointer.
    engine::Ref<GameObject> old = pool.instantiatedObjects[0];
    pool.DestroyAllObjects();
    EXPECT_TRUE(pool.instantiatedObjects.empty());
    Frame();  // deferred destroys flush at the frame's end
    EXPECT_FALSE(old);

    GameObject* fresh = pool.GetObject();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->activeSelf());
    EXPECT_EQ(pool.instantiatedObjects.size(), 1u);
}

// Pool objects are scene objects: someone else may destroy them, or the template.
TEST_F(ObjectPoolTest, DestroyedObjectsAndTemplateAreSkipped) {
    ObjectPool pool(coin, 2, &Holder());
    engine::Ref<GameObject> first = pool.instantiatedObjects[0];
    engine::Ref<GameObject> second = pool.instantiatedObjects[1];
    engine::Destroy(first.get());  // marked now, freed at the frame's end

    // The dying object is inactive and comes first in the list, so a check of the flag alone would
    // pick it.
    EXPECT_EQ(pool.GetObject(), second.get());
    pool.ReturnAllObjectsToPool();  // must not touch the dying one
    Frame();
    EXPECT_FALSE(first);

    engine::DestroyImmediate(coin);
    EXPECT_EQ(pool.GetObject(), second.get());  // still free: returned above
    EXPECT_EQ(pool.GetObject(), nullptr);       // nothing free and no template to copy
    // The destroyed object's entry still counts towards the size, and the failed request added
    // none.
    EXPECT_EQ(pool.instantiatedObjects.size(), 2u);
}

TEST_F(ObjectPoolTest, PoolContainerKeepsItsWorldPlacement) {
    Transform* container = ObjectPool::CreatePoolContainer(&Holder(), "Coins Pool");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->gameObject().name(), "Coins Pool");
    EXPECT_EQ(container->parent(), &Holder());
    // Unlike pooled objects, the container stays at the world origin when parented, hence the
    // local offset of -10.
    EXPECT_EQ(container->position(), Vector3(0, 0, 0));
    EXPECT_EQ(container->localPosition(), Vector3(-10, 0, 0));
}

}  // namespace
