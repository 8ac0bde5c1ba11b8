/*
 * Checks the order in which the engine calls component callbacks. Recorder components add
 * "label.Callback" entries to one shared journal, and the tests compare it with an exact expected
 * list. The usual course is to build objects, clear the journal to drop the entries from setup,
 * run one or more frames and compare. The journal outlives a single test, so the fixture empties
 * it on construction.
 */
#include <gtest/gtest.h>

#include "recorder.h"
#include "support/engine_fixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

namespace {

class LifecycleTest : public testing_support::EngineTest {
protected:
    LifecycleTest() {
        Journal().clear();
        // Scene text names components by string, so the type must be registered before a scene
        // that uses "Recorder" is loaded.
        engine().types().Register<Recorder>("Recorder");
    }
    // On an active object Awake and OnEnable have already run when AddComponent returns, so those
    // entries carry the default label "r". Tests that need the label there must add the component
    // while the object is inactive, or set the label before attaching.
    static Recorder* Add(GameObject* o, const std::string& label) {
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
};

TEST_F(LifecycleTest, SceneLoadWakesEverythingBeforeAnyStartInFileOrder) {
    engine().LoadSceneFromText("s", R"({"objects": [
        {"id": "a", "components": [{"type": "Recorder", "label": "a1"}, {"type": "Recorder", "label": "a2"}],
         "children": [{"id": "c", "components": [{"type": "Recorder", "label": "c"}]}]},
        {"id": "b", "components": [{"type": "Recorder", "label": "b"}]},
        {"id": "off", "active": false, "components": [{"type": "Recorder", "label": "off"}]}
    ]})", "test");
    // Each component gets Awake and OnEnable as a pair before the next one wakes. The walk goes
    // depth first, so child c comes before the second root b, and the inactive object adds
    // nothing.
    EXPECT_EQ(Journal(), (Strings{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable", "c.Awake", "c.OnEnable",
                                  "b.Awake", "b.OnEnable"}));
    Journal().clear();
    Frame();
    // Every pending Start runs before the first Update, in the same order as the waking.
    EXPECT_EQ(Journal(), (Strings{"a1.Start", "a2.Start", "c.Start", "b.Start", "a1.Update", "a2.Update", "c.Update",
                                  "b.Update"}));

    // An object inactive at load wakes on its first activation.
    Journal().clear();
    engine().FindWithTag("Untagged");  // finds never see inactive objects
    // Found through roots(), which also lists inactive objects.
    GameObject* off = nullptr;
    for (auto& r : engine().roots())
        if (r->GetComponent<Recorder>() && r->GetComponent<Recorder>()->label == "off") off = r.get();
    ASSERT_NE(off, nullptr);
    off->SetActive(true);
    // Start is not part of activation; it would wait for the next frame.
    EXPECT_EQ(Journal(), (Strings{"off.Awake", "off.OnEnable"}));
}

TEST_F(LifecycleTest, ActivationCascadeRaisesOnlyRealChanges) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    Add(parent, "p");
    Add(child, "c");
    // Clears the child's own flag, which is separate from the state it inherits from its parent.
    child->SetActive(false);
    Journal().clear();

    parent->SetActive(false);  // the child was already inactive: only the parent changes
    EXPECT_EQ(Journal(), (Strings{"p.OnDisable"}));
    Journal().clear();
    child->SetActive(true);  // still inactive in the hierarchy
    EXPECT_TRUE(Journal().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    // One call enables both, parent first, because the child's own flag was switched back on above
    // while the parent was still off.
    EXPECT_EQ(Journal(), (Strings{"p.OnEnable", "c.OnEnable"}));
    Journal().clear();
    parent->SetActive(true);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(LifecycleTest, DisabledComponentWakesButIsNotEnabledOrStarted) {
    GameObject* o = GameObject::Create("o");
    auto* r = o->AddComponent<Recorder>();
    Journal().clear();
    // Awake and OnEnable already ran inside AddComponent; disabling before the first frame is what
    // holds Start back.
    r->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(Journal(), (Strings{"r.OnDisable"}));
    Journal().clear();
    r->SetEnabled(true);
    Frame();
    // The withheld Start comes in the first frame after enabling, still ahead of Update.
    EXPECT_EQ(Journal(), (Strings{"r.OnEnable", "r.Start", "r.Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndHandlesReadNullAfterwards) {
    GameObject* o = GameObject::Create("o");
    Recorder* a = Add(o, "a");
    Frame();
    // After teardown the raw pointer a dangles, so only the handle may be asked whether the
    // component still exists.
    Ref<Recorder> handle(a);
    Journal().clear();
    a->onUpdate = [](Recorder& self) { Destroy(&self.gameObject()); };
    Frame();
    // The Update that destroyed it finished; teardown came at the end of that frame.
    EXPECT_EQ(Journal(), (Strings{"a.Update", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(handle);
    Journal().clear();
    Frame();
    EXPECT_TRUE(Journal().empty());
    Destroy(static_cast<GameObject*>(nullptr));  // destroying null does nothing
}

TEST_F(LifecycleTest, DestroyDuringIterationSkipsTheVictimAndKeepsTheRest) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* c = GameObject::Create("c");
    Recorder* ra = Add(a, "a");
    Add(b, "b");
    Recorder* rc = Add(c, "c");
    Frame();  // starts
    Ref<GameObject> victim(b);  // a handle, since the lambda outlives b
    // a updates before b, so b is destroyed before its own turn in the same frame.
    ra->onUpdate = [victim](Recorder&) { Destroy(victim.get()); };
    rc->onUpdate = [](Recorder&) {
        GameObject* late = GameObject::Create("late");
        // Switched off while the component is added, so that the label is set before Awake records
        // it.
        late->SetActive(false);
        Add(late, "late");
        late->SetActive(true);
    };
    Journal().clear();
    Frame();
    // b stopped receiving callbacks at once; the object made during Update joins the next frame.
    EXPECT_EQ(Journal(), (Strings{"a.Update", "c.Update", "late.Awake", "late.OnEnable", "b.OnDisable", "b.OnDestroy"}));
    // Otherwise c would create another "late" object in each further frame.
    rc->onUpdate = nullptr;
    Journal().clear();
    Frame();
    // The new object's Start precedes even a.Update, although a is older.
    EXPECT_EQ(Journal(), (Strings{"late.Start", "a.Update", "c.Update", "late.Update"}));
}

TEST_F(LifecycleTest, DestroyImmediateInsideAwakeLetsTheNewestWin) {
    // The pattern of controllers that keep only the newest instance.
    static Ref<Recorder> instance;
    // A static keeps its value if the test is repeated in one process, so it is reset first. Being
    // static also lets the lambda below use it without a capture.
    instance = nullptr;
    auto newestWins = [](Recorder& self) {
        if (instance) DestroyImmediate(&instance->gameObject());
        instance = &self;
    };
    GameObject* first = GameObject::Create("first");
    Recorder* r1 = first->AddComponent<Recorder>();
    r1->label = "one";
    // Called by hand because r1 woke inside AddComponent, before a hook could be set.
    newestWins(*r1);
    Journal().clear();

    GameObject* second = GameObject::Create("second");
    // Built outside AddComponent so that label and hook are in place when AttachComponent, which
    // takes over ownership, wakes it.
    auto* r2 = new Recorder();
    r2->label = "two";
    r2->onAwake = newestWins;
    second->AttachComponent(std::unique_ptr<Component>(r2), nullptr);
    // The old instance is torn down completely inside the new one's Awake, before the new one is
    // enabled.
    EXPECT_EQ(Journal(), (Strings{"two.Awake", "one.OnDisable", "one.OnDestroy", "two.OnEnable"}));
    EXPECT_EQ(instance.get(), r2);
    // Gone at once, with no frame in between, unlike with Destroy.
    EXPECT_EQ(engine().FindByName("first"), nullptr);
    // One more frame makes the engine update its objects after the removal in mid-wake.
    Frame();
}

TEST_F(LifecycleTest, ExceptionEndsOnlyThatCallback) {
    GameObject* o = GameObject::Create("boom");
    Add(o, "x")->onUpdate = [](Recorder&) { throw std::runtime_error("kaput"); };
    Add(o, "y");
    Frames(2);
    // y sits on the same object behind the throwing x and still updates in both frames.
    EXPECT_EQ(testing_support::JournalFor("y.Update").size(), 2u);
    // The log entry names the callback, the component type and the object, followed by the
    // exception's own text.
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "Exception in Update of Recorder on 'boom': kaput"));
}

TEST_F(LifecycleTest, InstantiateWakesInsideTheCallAndStartsBeforeFirstUpdate) {
    GameObject* templ = GameObject::Create("t");
    Add(templ, "t");
    Frame();
    Journal().clear();
    GameObject* copy = Instantiate(*templ, Vector3{1, 2, 3}, Quaternion::identity());
    // The copied label is already in place when the clone wakes; a fresh Recorder would have
    // logged "r.Awake".
    EXPECT_EQ(Journal(), (Strings{"t.Awake", "t.OnEnable"}));
    EXPECT_EQ(copy->name(), "t(Clone)");
    EXPECT_EQ(copy->transform().position(), (Vector3{1, 2, 3}));
    Journal().clear();
    Frame();
    // The template started earlier, so the one Start is the clone's. Both share the label "t",
    // hence two updates.
    EXPECT_EQ(Journal(), (Strings{"t.Start", "t.Update", "t.Update"}));
}

TEST_F(LifecycleTest, FindsSeeActiveObjectsInHierarchyOrder) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = engine().CreateGameObject("child", root);
    child->SetTag("Player");
    GameObject* second = GameObject::Create("second");
    second->SetTag("Player");
    EXPECT_EQ(engine().FindWithTag("Player"), second);  // a tagged root before tagged children
    root->SetTag("Player");
    EXPECT_EQ(engine().FindWithTag("Player"), root);
    // Both roots come before the child, although the child was created before the second root.
    EXPECT_EQ(engine().FindGameObjectsWithTag("Player"), (std::vector<GameObject*>{root, second, child}));
    root->SetActive(false);
    // Switching off the root hides its child as well, though the child's own flag never changed.
    EXPECT_EQ(engine().FindGameObjectsWithTag("Player"), (std::vector<GameObject*>{second}));
    EXPECT_NE(root->GetInstanceID(), child->GetInstanceID());
}

TEST_F(LifecycleTest, PauseAndQuitReachEnabledComponentsOfActiveObjects) {
    // A local type that is never registered: adding it directly from code doesn't need the type
    // registry.
    struct PauseProbe : Component {
        std::vector<bool> seen;
        int quits = 0;
        void OnApplicationPause(bool p) override { seen.push_back(p); }
        void OnApplicationQuit() override { ++quits; }
    };
    auto* p = GameObject::Create("p")->AddComponent<PauseProbe>();
    auto* off = GameObject::Create("off")->AddComponent<PauseProbe>();
    // Switches off the object, not the component, so the probe itself stays enabled and is skipped
    // only because of its object.
    off->gameObject().SetActive(false);
    engine().ApplicationPause(true);
    engine().ApplicationPause(false);
    engine().ApplicationQuit();
    EXPECT_EQ(p->seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(p->quits, 1);
    EXPECT_TRUE(off->seen.empty());
}

}  // namespace
