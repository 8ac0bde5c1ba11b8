// Shaders and materials.
//
// Shaders are built into the renderer and found by name (Shader::Find); each declares the
// properties its materials use. A Material names its shader and holds property values by name:
// colours, floats and textures ("_Color" and "_MainTex" are `color` and `mainTexture`).
//
// Built-in shaders:
//   "Standard", "Diffuse", "Legacy Shaders/Diffuse"            lit (_Color, _MainTex)
//   "Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse" lit, alpha blended
//   "Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse" lit plus its own glow (_Illum)
//   "Unlit/Color", "Unlit/Texture", "Unlit/Transparent"        no lighting
//   "FX/MirrorReflection"                                     _MainTex tinted by _ReflectionTex,
//                                                             sampled at the fragment's screen point
//   "Skybox/Procedural"                                       _SkyTint (zenith), _HorizonColor,
//                                                             _GroundColor, _Exposure
//   "UI/Default"                                              the interface's own
//
// Material assets are JSON files: {"shader": "Standard", "color": [1, 0, 0],
// "mainTexture": "textures/road.png", "textures": {"_ReflectionTex": null},
// "colors": {"_HorizonColor": "#aaccff"}, "floats": {"_Exposure": 1.2},
// "mainTextureScale": [4, 4], "renderQueue": 2000}. An unknown shader or key is an error.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace engine {

class Renderer;

class Shader final : public Asset {
public:
    enum class Kind { Lit, Unlit, SelfIllumin, Mirror, Skybox, Ui };
    enum class PropertyType { Color, Float, Texture };
    struct Property {
        std::string name;
        PropertyType type;
        Color defaultColor = Color::white();
        float defaultFloat = 0;
    };

    // Null for a name no built-in shader has.
    static Shader* Find(std::string_view name);
    // Every built-in shader, for tools and tests.
    static const std::vector<Shader*>& All();

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    bool transparent() const { return transparent_; }
    // Textures are multiplied in unless the shader is colour only.
    bool usesMainTexture() const { return HasProperty("_MainTex"); }
    int renderQueue() const { return transparent_ ? 3000 : kind_ == Kind::Skybox ? 1000 : 2000; }
    bool HasProperty(std::string_view property) const { return FindProperty(property) != nullptr; }
    const Property* FindProperty(std::string_view property) const;
    const std::vector<Property>& properties() const { return properties_; }
    bool isSupported() const { return true; }

    Shader(std::string name, Kind kind, bool transparent, std::vector<Property> properties);

private:
    std::string name_;
    Kind kind_;
    bool transparent_;
    std::vector<Property> properties_;
};

class Material final : public Asset {
public:
    // Without a shader: "Standard".
    explicit Material(Shader* shader = nullptr);
    // A copy of every value (the shader too); the copy's name gains nothing.
    explicit Material(const Material& source);
    Material& operator=(const Material&) = delete;

    std::string name;

    Shader* shader() const { return shader_; }
    // A null shader keeps the current one (and logs an error); values of properties the new
    // shader lacks are kept, as the next shader change may want them.
    void SetShader(Shader* shader);

    Color color() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture* t) { SetTexture("_MainTex", t); }
    Vector2 mainTextureScale = Vector2::one();
    Vector2 mainTextureOffset = Vector2::zero();

    // Whether the shader declares the property.
    bool HasProperty(std::string_view property) const { return shader_->HasProperty(property); }
    void SetColor(std::string_view property, Color c);
    // The value set, else the shader's default (white for colours).
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float v);
    float GetFloat(std::string_view property) const;
    // The texture is not owned; the property reads null once the texture is gone.
    void SetTexture(std::string_view property, Texture* texture);
    Texture* GetTexture(std::string_view property) const;

    // The shader's queue unless set: below 2500 opaque, from 2500 on drawn after, back to front.
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue(); }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }
    bool transparent() const { return renderQueue() >= 2500; }

    // A count that grows whenever the shader or a colour, float or texture value changes
    // (setting the value it holds is no change), for pictures kept from an earlier render. The
    // texture scale and offset are not counted.
    std::uint64_t changeCount() const { return version_; }

    // The renderer whose per-renderer copy this is, if it is one.
    const Renderer* instanceOwner() const { return instanceOwner_; }

    // Reads a material file; `loadTexture` resolves texture paths. Throws std::runtime_error.
    static std::unique_ptr<Material> FromJson(const std::string& text, const std::string& origin,
                                              const std::function<Texture*(const std::string&)>& loadTexture);

private:
    friend class Renderer;
    Shader* shader_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Ref<Texture>, std::less<>> textures_;
    int renderQueue_ = -1;
    const Renderer* instanceOwner_ = nullptr;
    std::uint64_t version_ = 0;
};

}  // namespace engine
