// The scene loader on arbitrary text: every failure is a SceneError (which names the file), never
// a crash, a hang or another exception. A scene that builds is also copied, as Instantiate would.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/core.h"
#include "platform/core/scene.h"

namespace {

using namespace engine;

enum class Mood { Calm = 0, Angry = 5 };

struct Record {
    int count = 0;
    std::string label;
    static void Reflect(Reflector<Record>& r) { r.Field("count", &Record::count).Field("label", &Record::label); }
};

// One component with a field of each kind the loader reads.
class Probe : public Component {
  public:
    int number = 0;
    float ratio = 0;
    bool flag = false;
    std::string text;
    Mood mood = Mood::Calm;
    Vector3 offset;
    Color tint;
    std::vector<int> numbers;
    std::vector<std::vector<float>> grid;
    Record record;
    Ref<GameObject> target;
    Ref<Probe> peer;
    std::vector<Ref<Probe>> peers;
    Ref<GameObject> prefab;
    BoundEvent onClick;

    void Ping() {}
    void Add(int) {}

    static void Reflect(Reflector<Probe>& r) {
        r.Field("number", &Probe::number).Field("ratio", &Probe::ratio).Field("flag", &Probe::flag);
        r.Field("text", &Probe::text).Field("mood", &Probe::mood).Field("offset", &Probe::offset);
        r.Field("tint", &Probe::tint).Field("numbers", &Probe::numbers).Field("grid", &Probe::grid);
        r.Field("record", &Probe::record).Field("target", &Probe::target).Field("peer", &Probe::peer);
        r.Field("peers", &Probe::peers).Field("prefab", &Probe::prefab).Field("onClick", &Probe::onClick);
        r.Method("Ping", &Probe::Ping).Method("Add", &Probe::Add);
    }
};

Engine* g_engine = nullptr;

}  // namespace

ENGINE_ENUM(Mood, {"Calm", Mood::Calm}, {"Angry", Mood::Angry});

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static LogCapture quiet;
    const auto root = std::filesystem::temp_directory_path() / ("citybus-fuzz-scene-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "prefabs");
    std::ofstream(root / "prefabs/a.json") << R"({"id": "a", "components": [{"type": "Probe", "number": 1}],
        "children": [{"id": "inner", "components": [{"type": "Probe"}]}]})";
    std::ofstream(root / "prefabs/b.json") << R"({"id": "b", "children": [{"id": "x", "prefab": "prefabs/a.json"}]})";
    std::ofstream(root / "prefabs/self.json") << R"({"id": "s", "children": [{"prefab": "prefabs/self.json"}]})";
    g_engine = new Engine();  // lives for the process: prefabs stay cached between inputs
    g_engine->SetAssetRoot(root.string());
    g_engine->types().Register<Probe>("Probe");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<StagedScene> staged;
    try {
        staged = SceneBuilder::BuildSceneText(*g_engine, text, "scenes/fuzz.json");
    } catch (const SceneError& e) {
        if (std::string_view(e.what()).find("scenes/fuzz.json") == std::string_view::npos &&
            std::string_view(e.what()).find("prefabs/") == std::string_view::npos)
            __builtin_trap();  // an error that does not say which file
        return 0;
    }
    for (auto& root : staged->roots) SceneBuilder::Clone(*g_engine, *root);
    return 0;
}
