// Assets: prefabs (template object trees) and typed assets (sounds, materials, meshes…), loaded
// once per path and owned here until the engine goes. Paths are relative to the asset root, e.g.
// "prefabs/bus.json". Platform modules register a loader per asset type.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/core/game_object.h"  // the prefab table owns GameObject trees
#include "platform/core/object.h"

namespace engine {

class GameObject;
class Engine;

// An asset is an Object with a negative instance id.
class Asset : public Object {
public:
    Asset() { MarkAsAsset(); }
    std::string assetPath;
};

class AssetDatabase {
public:
    using Loader = std::function<std::unique_ptr<Object>(const std::string& fullPath, const std::string& assetPath)>;

    explicit AssetDatabase(Engine& engine) : engine_(engine) {}
    ~AssetDatabase();

    // The template root of a prefab file (loaded on first use). Throws SceneError.
    GameObject* LoadPrefab(const std::string& assetPath);
    // Ids of the objects inside a loaded prefab, for "instance/innerId" references.
    const std::map<std::string, GameObject*>* PrefabIds(const std::string& assetPath) const;

    template <class T>
    void RegisterLoader(std::function<std::unique_ptr<T>(const std::string& fullPath, const std::string& assetPath)> load) {
        loaders_[typeid(T)] = [load](const std::string& f, const std::string& a) -> std::unique_ptr<Object> {
            return load(f, a);
        };
    }
    // Loads (or returns the cached) asset of this type; throws std::runtime_error when it fails.
    Object* Load(std::type_index type, const std::string& assetPath);
    template <class T>
    T* Load(const std::string& assetPath) {
        return static_cast<T*>(Load(typeid(T), assetPath));
    }
    // Adds an asset made in code (a generated sound or mesh) under a path.
    template <class T>
    T* Add(const std::string& assetPath, std::unique_ptr<T> asset) {
        T* raw = asset.get();
        cache_[Key(typeid(T), assetPath)] = std::move(asset);
        return raw;
    }
    std::string FullPath(const std::string& assetPath) const;
    // Why assetPath could reach outside the asset root (absolute, a '..' or empty part, a
    // backslash or NUL), or empty when it cannot. LoadPrefab and Load refuse such paths.
    static std::string ConfinementProblem(const std::string& assetPath);

private:
    static std::string Key(std::type_index t, const std::string& p) { return std::string(t.name()) + "|" + p; }
    struct Prefab {
        std::unique_ptr<GameObject> root;
        std::map<std::string, GameObject*> ids;
    };
    Engine& engine_;
    std::unordered_map<std::type_index, Loader> loaders_;
    std::unordered_map<std::string, std::unique_ptr<Object>> cache_;
    std::map<std::string, Prefab> prefabs_;
    std::vector<std::string> loadingPrefabs_;  // cycle detection
    friend class SceneBuilder;
};

}  // namespace engine
