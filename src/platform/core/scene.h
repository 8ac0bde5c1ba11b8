// Scene and prefab files: building object trees from JSON, and copying trees (Instantiate).
//
// Loading is strict and all-or-nothing: an unknown type, field or id, or a value of the wrong
// type, is a SceneError naming the file, the object id and the field, and nothing of the file is
// loaded. Objects are built in two passes: first every object and component (so references can
// point anywhere in the file), then every field. The built tree is a template (no callbacks)
// until Commit hands it to the engine, which then runs Awake/OnEnable in file order.
//
// A component entry is {"type": "Level", "coins": 100, ...}. Its keys "type" and "enabled" are
// the entry's own; a field that carries one of those names goes in "fields": {"type": "End"}.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace engine {

class Engine;

struct StagedScene {
    std::string origin;
    std::vector<std::unique_ptr<GameObject>> roots;
};

class SceneBuilder {
public:
    // Reads and parses assets/scenes/NAME.json; the result feeds BuildParsed.
    static std::shared_ptr<void> ParseSceneFile(Engine& engine, const std::string& name);
    static std::shared_ptr<StagedScene> BuildParsed(Engine& engine, const std::shared_ptr<void>& parsed);
    static std::shared_ptr<StagedScene> BuildSceneFile(Engine& engine, const std::string& name);
    static std::shared_ptr<StagedScene> BuildSceneText(Engine& engine, const std::string& json, const std::string& origin);
    // Hands the staged roots to the engine (in order) and activates them.
    static void Commit(Engine& engine, StagedScene& staged);

    // Loads a prefab file into a template tree; fills `ids` with its objects by id.
    static std::unique_ptr<GameObject> BuildPrefab(Engine& engine, const std::string& assetPath,
                                                   std::map<std::string, GameObject*>& ids);

    // A detached template copy of `original` with its fields copied and references into the
    // copied tree remapped. `mapOut`, when given, receives the original → copy pairs.
    static std::unique_ptr<GameObject> Clone(Engine& engine, const GameObject& original, class CloneMap* mapOut = nullptr);
    // Turns a detached template tree into scene objects (before the engine adopts it).
    static void MakeLive(GameObject& root);
};

}  // namespace engine
