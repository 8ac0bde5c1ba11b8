/*
 * Feeds small JSON scenes and prefabs to the engine and checks the live objects that come out. A
 * test component with one reflected member for each kind of value runs through nearly all of it:
 * its registered names are the JSON keys, and its bound methods log their calls so that event
 * wiring can be observed. Loads go either through text handed straight to the engine or through
 * assets written first and then named by path. The tests cover field loading, error messages,
 * reference remapping in copies and prefab instances, scene switching over frames, and the
 * arithmetic of reparenting. Component types must be registered before a scene text mentions them,
 * which the fixture's constructor takes care of.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

// The gap between 0 and 5 is useful: a loader that took a name's place in the table for its value
// would produce 1 for "Angry" and fail the comparison.
enum class Mood { Calm = 0, Angry = 5 };

// A plain struct, not a component, loaded from a nested JSON object. Its own Reflect supplies the
// inner keys, and errors inside it carry a dotted path such as 'record.cnt'.
struct Record {
    int count = 0;
    std::string label;
    static void Reflect(Reflector<Record>& r) { r.Field("count", &Record::count).Field("label", &Record::label); }
};

// Member names, defaults and method signatures are all relied on by the JSON texts below. The
// defaults matter too: 7 for number is what the tests expect wherever a scene leaves that field
// out, so changing it breaks checks in several tests.
class Holder : public Component {
public:
    int number = 7;
    float ratio = 0.5f;
    bool flag = false;
    std::string text;
    Mood mood = Mood::Calm;
    int type = 0;  // a field whose name the component entry reserves
    Vector3 offset;
    Color tint;
    std::vector<int> numbers;
    Record record;
    Ref<GameObject> target;
    Ref<Holder> peer;
    Ref<Transform> spot;
    std::vector<Ref<Holder>> peers;
    Ref<GameObject> prefab;
    BoundEvent onClick;
    // Log of bound calls in the order they arrived. It is not reflected, so scene text cannot set
    // it.
    std::vector<std::string> calls;

    // The three methods differ in signature on purpose: no argument, an int and a bool. That lets
    // an event entry be tested with no value, with a value fixed in the JSON, and with the value
    // passed to Invoke.
    void Ping() { calls.push_back("Ping"); }
    void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
    void Take(bool b) { calls.push_back(b ? "Take true" : "Take false"); }

    // The strings are the contract with the JSON: a key that is not listed here is rejected as an
    // unknown field of Holder, and a method that is not listed cannot be bound to an event. A new
    // member that scenes should set has to be added here as well as declared above.
    static void Reflect(Reflector<Holder>& r) {
        r.Field("number", &Holder::number).Field("ratio", &Holder::ratio).Field("flag", &Holder::flag);
        r.Field("text", &Holder::text).Field("mood", &Holder::mood).Field("type", &Holder::type).Field("offset", &Holder::offset);
        r.Field("tint", &Holder::tint).Field("numbers", &Holder::numbers).Field("record", &Holder::record);
        r.Field("target", &Holder::target).Field("peer", &Holder::peer).Field("spot", &Holder::spot);
        r.Field("peers", &Holder::peers).Field("prefab", &Holder::prefab).Field("onClick", &Holder::onClick);
        r.Method("Ping", &Holder::Ping).Method("Add", &Holder::Add).Method("Take", &Holder::Take);
    }
};

}  // namespace

// Stands at global scope, which is why the unnamed namespace closes before it and reopens after
// it. The names given here are the spellings the JSON may use for mood; another one, such as
// "Sad", is a load error.
ENGINE_ENUM(Mood, {"Calm", Mood::Calm}, {"Angry", Mood::Angry});

namespace {

// GoogleTest builds a new fixture for each test, so Holder is registered again every time, before
// the test body can load anything that uses it.
class SceneTest : public testing_support::EngineTest {
protected:
    SceneTest() { engine().types().Register<Holder>("Holder"); }

    // Null means either that no object has this name or that the object carries no Holder. Tests
    // that go on to use the result without asserting it first rely on the scene they have just
    // loaded.
    Holder* HolderOn(const std::string& name) {
        GameObject* o = engine().FindByName(name);
        return o ? o->GetComponent<Holder>() : nullptr;
    }
    // Turns a failed load into its message. A load that unexpectedly succeeds gives an empty
    // string, in which no expected message can be found, so the caller's check fails. An exception
    // that is not a SceneError passes through and fails the test by itself. The third argument is
    // the file name that the messages are expected to start with.
    std::string LoadError(const std::string& text) {
        try {
            engine().LoadSceneFromText("bad", text, "scenes/bad.json");
        } catch (const SceneError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(SceneTest, FieldsOfEveryKindLoad) {
    WriteAsset("prefabs/crate.json", R"({"id": "crate", "name": "Crate"})");
    // Object a comes first and refers to b, so its references point forward and can be resolved
    // only once b is known. Object b wraps its value in "fields" because a plain "type" key in a
    // component entry already names the component.
    engine().LoadSceneFromText("s", R"({"objects": [
      {"id": "a", "name": "A", "tag": "Player", "layer": 3, "transform": {"position": [1, 2, 3], "euler": [0, 90, 0]},
       "components": [{"type": "Holder", "number": 42, "ratio": 1.5, "flag": true, "text": "héllo", "mood": "Angry",
                       "offset": [1, 0, -1], "tint": "#FF8000", "numbers": [3, 1, 2], "record": {"count": 2, "label": "x"},
                       "target": {"ref": "b"}, "peer": {"ref": "b"}, "spot": {"ref": "b"},
                       "peers": [{"ref": "b", "component": "Holder"}, null], "prefab": {"asset": "prefabs/crate.json"},
                       "onClick": [{"target": {"ref": "b", "component": "Holder"}, "method": "Add", "arg": 3},
                                   {"target": {"ref": "b", "component": "Holder"}, "method": "Take"}]}]},
      {"id": "b", "name": "B", "components": [{"type": "Holder", "fields": {"type": 4}}]}
    ]})", "test");
    Holder* a = HolderOn("A");
    Holder* b = HolderOn("B");
    // Fatal on purpose, since both pointers are dereferenced from here on.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->number, 42);
    EXPECT_FLOAT_EQ(a->ratio, 1.5f);
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->text, "héllo");
    EXPECT_EQ(a->mood, Mood::Angry);
    EXPECT_EQ(a->offset, (Vector3{1, 0, -1}));
    // Green is hex 80 in "#FF8000", that is 128 of 255, or about 0.502. A channel that is neither
    // 0 nor full shows that the scaling is right.
    EXPECT_FLOAT_EQ(a->tint.g, 128.0f / 255.0f);
    EXPECT_EQ(a->numbers, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(a->record.count, 2);
    // The JSON for target, peer and spot is the same {"ref": "b"}. The declared type of the field
    // decides whether it becomes the object, its Holder or its Transform.
    EXPECT_EQ(a->target.get(), &b->gameObject());
    EXPECT_EQ(a->peer.get(), b);
    EXPECT_EQ(a->spot.get(), &b->transform());
    // The null entry keeps its place in the list as an empty reference, so the size is 2 and not
    // 1.
    ASSERT_EQ(a->peers.size(), 2u);
    EXPECT_EQ(a->peers[0].get(), b);
    EXPECT_FALSE(a->peers[1]);
    ASSERT_TRUE(a->prefab);
    // A prefab field holds the loaded asset itself, marked as a template, and not an instance
    // placed in the scene.
    EXPECT_TRUE(a->prefab->isTemplate());
    EXPECT_EQ(a->gameObject().layer(), 3);
    // A turn of 90 degrees about y carries forward onto right. The length of the difference is
    // compared with a small tolerance because the rotation is computed in floating point.
    EXPECT_NEAR((a->transform().forward() - Vector3::right()).magnitude(), 0, 1e-5);
    EXPECT_EQ(b->number, 7);  // a missing field keeps its default
    EXPECT_EQ(b->type, 4);
    // The two entries treat the passed value differently. Add has "arg": 3 in the JSON, so it gets
    // 3 and the true is ignored; Take has no fixed argument, so it receives the true. The log also
    // shows that entries run in the order they are listed.
    a->onClick.Invoke(Value{true});
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Add 3", "Take true"}));
}

// A scene whose objects nest `depth` levels of children.
std::string DeepChildren(int depth) {
    std::string text = R"({"objects": [)";
    // One loop opens all levels and the next closes them, so the text stays well formed and depth
    // is its only problem. For depth 1 the result is {"objects": [{"children": []}]}. Each level
    // adds an object and an array, so 20,000 levels nest 40,002 deep.
    for (int i = 0; i < depth; ++i) text += R"({"children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "]}";
}

TEST_F(SceneTest, StrictErrorsNameFileObjectAndFieldAndLoadNothing) {
    // This scene must be running before the bad loads start; the last two checks look for it to
    // prove that no failed load replaced it.
    engine().LoadSceneFromText("ok", R"({"objects": [{"id": "keep", "name": "Keep"}]})", "ok");
    // A valid prefab with a child, used by rows whose mistake lies in the instance entry itself
    // and not in the prefab.
    WriteAsset("prefabs/stop.json", R"({"id": "stop", "components": [{"type": "Holder"}],
        "children": [{"id": "sensor", "components": [{"type": "Holder"}]}]})");
    // The mistake sits in a child inside the prefab, so the error has to name the scene, the
    // instance, the prefab and the inner object in turn.
    WriteAsset("prefabs/bad.json", R"({"id": "outer", "children": [{"id": "inner", "active": "yes"}]})");
    // Each file nests the next one, chain0 to chain19. The last names chain20, which is never
    // written, so the limit of 16 has to stop the load before the missing file is reached;
    // otherwise the row would see a different error.
    for (int i = 0; i < 20; ++i)
        WriteAsset("prefabs/chain" + std::to_string(i) + ".json",
                   R"({"id": "c", "children": [{"id": "n", "prefab": "prefabs/chain)" + std::to_string(i + 1) + R"(.json"}]})");
    // The message is a fragment searched for anywhere in the error, so a row can leave out the
    // parts that are not its concern, such as a JSON parser's own wording.
    struct Case {
        std::string json;
        const char* message;
    };
    // Each row holds one mistake, so that an error cannot be credited to the wrong cause. Some
    // rows depend on the order of checks: the final one is cut off after 100,000 opening brackets,
    // yet must be reported as too deep and not as invalid JSON. The value 1e400 is beyond the
    // range of a double.
    const Case cases[] = {
        {R"({"objects": [{"id": "x", "components": [{"type": "Nope"}]}]})",
         "scenes/bad.json: object 'x': unknown component type 'Nope'"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "numbr": 1}]}]})",
         "scenes/bad.json: object 'x': field 'numbr': unknown field of Holder"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "number": "1"}]}]})",
         "scenes/bad.json: object 'x': field 'number': expected an integer"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "peer": {"ref": "ghost"}}]}]})",
         "scenes/bad.json: object 'x': field 'peer': unknown object id 'ghost'"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "mood": "Sad"}]}]})",
         "scenes/bad.json: object 'x': field 'mood': unknown enum value 'Sad'"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "record": {"cnt": 1}}]}]})",
         "scenes/bad.json: object 'x': field 'record.cnt': unknown field"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "onClick": [{"target": {"ref": "x", "component": "Holder"}, "method": "Fly"}]}]}]})",
         "scenes/bad.json: object 'x': field 'onClick[0].method': no bindable method 'Fly' on Holder"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "onClick": [{"target": {"ref": "x", "component": "Holder"}, "method": "Ping", "arg": 1}]}]}]})",
         "takes no argument"},
        {R"({"objects": [{"id": "x"}, {"id": "x"}]})", "scenes/bad.json: object 'x': duplicate object id"},
        {R"({"objects": [{"id": "x", "colour": 1}]})", "scenes/bad.json: object 'x': unknown object key 'colour'"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/missing.json"}]})", "prefab 'prefabs/missing.json'"},
        {R"({"objects": [ )", "scenes/bad.json: not valid JSON"},
        // Malformed input of every kind: each error names the file, and nothing crashes.
        {"[]", "scenes/bad.json: a scene file is"},
        {"\x7f" "ELF\x01\x02 binary", "scenes/bad.json: not valid JSON"},
        {R"({"objects": [{"id": "x", "name": "\xff\xfe"}]})", "scenes/bad.json: not valid JSON"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "ratio": 1e400}]}]})", "scenes/bad.json: not valid JSON"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "ratio": NaN}]}]})", "scenes/bad.json: not valid JSON"},
        {R"({"objects": [{"id": "x", "dontDestroyOnLoad": 1}]})",
         "scenes/bad.json: object 'x': field 'dontDestroyOnLoad': expected true or false"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/stop.json", "dontDestroyOnLoad": "yes"}]})",
         "scenes/bad.json: object 'x': field 'dontDestroyOnLoad': expected true or false"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/stop.json", "transform": 3}]})",
         "scenes/bad.json: object 'x': field 'transform': expected an object"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/stop.json", "set": {"sensor": {"Holder": {"enabled": 0}}}}]})",
         "scenes/bad.json: object 'x/sensor': field 'set.Holder.enabled': expected true or false"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/bad.json"}]})",
         "scenes/bad.json: object 'x': prefab 'prefabs/bad.json': prefabs/bad.json: object 'inner': field 'active'"},
        {R"({"objects": [{"id": "x", "prefab": "../outside.json"}]})",
         "scenes/bad.json: object 'x': prefab '../outside.json': the path has an empty, '.' or '..' part"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/../../outside.json"}]})", "must stay inside the asset root"},
        {R"({"objects": [{"id": "x", "prefab": "/etc/hostname"}]})", "prefab '/etc/hostname': the path is absolute"},
        {R"({"objects": [{"id": "x", "components": [{"type": "Holder", "prefab": {"asset": "../x.json"}}]}]})",
         "scenes/bad.json: object 'x': field 'prefab': prefab '../x.json': the path has"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs/chain0.json"}]})", "prefabs nest more than 16 deep"},
        {R"({"objects": [{"id": "x", "prefab": "prefabs"}]})", "prefab 'prefabs': "},
        {DeepChildren(20'000), "scenes/bad.json: nests deeper than 128 levels"},
        {(R"({"objects": [{"id": "x", "components": [{"type": "Holder", "numbers": )" + std::string(100'000, '[')),
         "scenes/bad.json: nests deeper than"},
    };
    // The rows run against the same engine one after another, so a failed load that left something
    // behind could also upset the rows after it.
    for (const Case& c : cases) {
        std::string error = LoadError(c.json);
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nfor: " << c.json;
    }
    EXPECT_NE(engine().FindByName("Keep"), nullptr);  // the running scene was left alone
    EXPECT_EQ(engine().activeSceneName(), "ok");
}

TEST_F(SceneTest, InstantiateRemapsReferencesIntoTheCopy) {
    engine().LoadSceneFromText("s", R"({"objects": [
      {"id": "outside", "name": "Outside", "components": [{"type": "Holder"}]},
      {"id": "root", "name": "Root", "components": [{"type": "Holder", "number": 9,
            "peer": {"ref": "kid"}, "target": {"ref": "outside"}, "spot": {"ref": "kid"},
            "onClick": [{"target": {"ref": "kid", "component": "Holder"}, "method": "Ping"}]}],
       "children": [{"id": "kid", "name": "Kid", "components": [{"type": "Holder", "peer": {"ref": "root"}}]}]}
    ]})", "test");
    Holder* root = HolderOn("Root");
    // Copies the whole tree under Root. References to something within that tree must lead to the
    // matching part of the copy, while those pointing out of it stay as they are.
    GameObject* copy = Instantiate(root->gameObject());
    Holder* c = copy->GetComponent<Holder>();
    Holder* kidCopy = copy->transform().GetChild(0)->GetComponent<Holder>();
    // 9 differs from the default of 7, so it can only have come from the original.
    EXPECT_EQ(c->number, 9);
    EXPECT_EQ(c->peer.get(), kidCopy);                          // inside the tree: remapped
    EXPECT_EQ(c->spot.get(), &kidCopy->transform());
    EXPECT_EQ(kidCopy->peer.get(), c);
    EXPECT_EQ(c->target.get(), &HolderOn("Outside")->gameObject());  // outside: kept
    // The target of a bound event is a reference as well and has to be remapped. The call must
    // land in the log of the copied kid and leave the original kid's log empty.
    c->onClick.Invoke();
    EXPECT_EQ(kidCopy->calls, (std::vector<std::string>{"Ping"}));
    EXPECT_TRUE(HolderOn("Kid")->calls.empty());
}

TEST_F(SceneTest, PrefabInstancesWithOverridesAndInnerReferences) {
    // The reference to "sensor" is written in the prefab's own ids, so each instance has to
    // resolve it to its own child.
    WriteAsset("prefabs/stop.json", R"({"id": "stop", "name": "Stop", "components": [{"type": "Holder", "number": 1,
        "peer": {"ref": "sensor"}}], "children": [{"id": "sensor", "name": "Sensor", "components": [{"type": "Holder"}]}]})");
    // Under "set" the key is an id from inside the prefab; below it, "Holder" addresses that
    // object's component, while "tag" belongs to the object itself. From outside, the inner object
    // is reached as "s1/sensor", instance id first, which keeps the two sensors apart.
    engine().LoadSceneFromText("s", R"({"objects": [
      {"prefab": "prefabs/stop.json", "id": "s1", "name": "First", "transform": {"position": [5, 0, 0]},
       "set": {"sensor": {"Holder": {"number": 33}, "tag": "Front"}}},
      {"prefab": "prefabs/stop.json", "id": "s2", "name": "Second"},
      {"id": "user", "name": "User", "components": [{"type": "Holder", "peer": {"ref": "s1/sensor"}}]}
    ]})", "test");
    Holder* first = HolderOn("First");
    Holder* second = HolderOn("Second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->transform().position(), (Vector3{5, 0, 0}));
    Holder* sensor1 = first->peer.get();
    ASSERT_NE(sensor1, nullptr);
    // Confirms that the inner reference leads to this instance's own child, not to the template's
    // or the second instance's.
    EXPECT_EQ(&sensor1->gameObject().transform(), first->transform().GetChild(0));
    EXPECT_EQ(sensor1->number, 33);
    EXPECT_TRUE(sensor1->CompareTag("Front"));
    // 7 is the untouched default: the 33 set on the first instance must not leak into the prefab
    // or into its other instances.
    EXPECT_EQ(second->peer->number, 7);
    EXPECT_EQ(HolderOn("User")->peer.get(), sensor1);
}

TEST_F(SceneTest, AsyncLoadTakesSeveralFramesAndKeepsSurvivors) {
    WriteAsset("scenes/next.json", R"({"objects": [{"id": "n", "name": "New", "components": [{"type": "Holder"}]}]})");
    // Two objects with opposite fates: Keeper is marked to outlive the scene change, Old is not
    // and has to be gone afterwards.
    GameObject* keeper = GameObject::Create("Keeper");
    DontDestroyOnLoad(keeper);
    GameObject::Create("Old");
    auto op = engine().LoadSceneAsync("next");
    std::vector<float> progress;
    // The cap of ten frames makes a load that never finishes fail the checks below instead of
    // hanging the test run.
    while (!op->isDone && progress.size() < 10) {
        Frame();
        progress.push_back(op->progress);
    }
    EXPECT_GE(progress.size(), 3u);
    // Sorted means that progress never goes backwards; equal values in successive frames are
    // allowed.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(engine().FindByName("Old"), nullptr);
    EXPECT_NE(engine().FindByName("Keeper"), nullptr);
    EXPECT_NE(engine().FindByName("New"), nullptr);
    EXPECT_EQ(engine().activeSceneName(), "next");

    // A synchronous load takes effect at the end of the frame.
    engine().LoadScene("next");
    // The old scene and the new one both contain an object called New, so the name is found before
    // and after the switch. The count at the end tells them apart: two Holders would mean that the
    // second load added to the scene instead of replacing it.
    EXPECT_NE(engine().FindByName("New"), nullptr);
    Frame();
    EXPECT_NE(engine().FindByName("New"), nullptr);
    EXPECT_EQ(engine().FindObjectsOfType<Holder>().size(), 1u);
}

TEST_F(SceneTest, TransformsKeepWorldOrLocalPlacementWhenReparented) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("c");
    child->transform().SetPosition({10, 0, 4});
    child->transform().SetParent(&parent->transform(), true);
    EXPECT_NEAR((child->transform().position() - Vector3{10, 0, 4}).magnitude(), 0, 1e-5);
    // Worked through: the world offset from the parent is (0, 0, 4). After the 90 degree turn the
    // parent's x axis points along world -z, so the offset is -4 on local x, and dividing by the
    // scale of 2 gives -2.
    EXPECT_NEAR((child->transform().localPosition() - Vector3{-2, 0, 0}).magnitude(), 0, 1e-5);
    // Directions are turned but not scaled: the result has length 1 although the parent's scale is
    // 2.
    EXPECT_NEAR((parent->transform().TransformDirection(Vector3::forward()) - Vector3::right()).magnitude(), 0, 1e-5);
    EXPECT_NEAR((parent->transform().InverseTransformPoint(child->transform().position()) -
                 child->transform().localPosition()).magnitude(), 0, 1e-5);
    // With false the local values are kept and the world position changes. Without a parent, local
    // and world are the same, so the child jumps from (10, 0, 4) to (-2, 0, 0).
    child->transform().SetParent(nullptr, false);
    EXPECT_NEAR((child->transform().position() - Vector3{-2, 0, 0}).magnitude(), 0, 1e-5);
    EXPECT_EQ(parent->transform().childCount(), 0);
}

}  // namespace
