/*
 * Builds the fixed table of shaders, stores material values by property name and reads materials
 * from JSON. A getter looks for a value set on the material first; colours and floats then fall
 * back to the shader's declared default. Setters raise the change count only when the stored value
 * differs, which lets a caller notice that an earlier picture is out of date. FromJson goes
 * through the same setters, and reports bad input by throwing an error that starts with the file's
 * origin.
 */
#include "platform/render/material.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/log.h"

namespace engine {

namespace {

using P = Shader::Property;
using PT = Shader::PropertyType;

// Names listed together become separate Shader objects with equal settings, so two aliases compare
// as different pointers. A property given without a default gets white and 0 from the struct.
std::vector<std::unique_ptr<Shader>> BuildShaders() {
    const P color{"_Color", PT::Color};
    const P mainTex{"_MainTex", PT::Texture};
    std::vector<std::unique_ptr<Shader>> s;
    auto add = [&](const char* name, Shader::Kind kind, bool transparent, std::vector<P> props) {
        s.push_back(std::make_unique<Shader>(name, kind, transparent, std::move(props)));
    };
    for (const char* n : {"Standard", "Diffuse", "Legacy Shaders/Diffuse"}) add(n, Shader::Kind::Lit, false, {color, mainTex});
    for (const char* n : {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"})
        add(n, Shader::Kind::Lit, true, {color, mainTex});
    // _Emission spells out 1 because a float property otherwise defaults to 0.
    for (const char* n : {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"})
        add(n, Shader::Kind::SelfIllumin, false, {color, mainTex, {"_Illum", PT::Texture}, {"_Emission", PT::Float, {}, 1.0f}});
    add("Unlit/Color", Shader::Kind::Unlit, false, {color});
    add("Unlit/Texture", Shader::Kind::Unlit, false, {mainTex});
    add("Unlit/Transparent", Shader::Kind::Unlit, true, {mainTex});
    add("FX/MirrorReflection", Shader::Kind::Mirror, false, {color, mainTex, {"_ReflectionTex", PT::Texture}});
    add("Skybox/Procedural", Shader::Kind::Skybox, false,
        {{"_SkyTint", PT::Color, {0.32f, 0.52f, 0.86f, 1}},
         {"_HorizonColor", PT::Color, {0.78f, 0.86f, 0.95f, 1}},
         {"_GroundColor", PT::Color, {0.36f, 0.35f, 0.33f, 1}},
         {"_Exposure", PT::Float, {}, 1.0f}});
    add("UI/Default", Shader::Kind::Ui, true, {color, mainTex});
    return s;
}

// Built on the first call and never altered afterwards, so the raw pointers that Find and All hand
// out stay valid while the program runs.
const std::vector<std::unique_ptr<Shader>>& Shaders() {
    static const std::vector<std::unique_ptr<Shader>> shaders = BuildShaders();
    return shaders;
}

}  // namespace

Shader::Shader(std::string name, Kind kind, bool transparent, std::vector<Property> properties)
    : name_(std::move(name)), kind_(kind), transparent_(transparent), properties_(std::move(properties)) {}

// The match is exact, including case and any path prefix.
Shader* Shader::Find(std::string_view name) {
    for (auto& s : Shaders())
        if (s->name() == name) return s.get();
    return nullptr;
}

const std::vector<Shader*>& Shader::All() {
    static const std::vector<Shader*> all = [] {
        std::vector<Shader*> v;
        for (auto& s : Shaders()) v.push_back(s.get());
        return v;
    }();
    return all;
}

const Shader::Property* Shader::FindProperty(std::string_view property) const {
    for (auto& p : properties_)
        if (p.name == property) return &p;
    return nullptr;
}

// ---- Material ---------------------------------------------------------------------------------

Material::Material(Shader* shader) : shader_(shader ? shader : Shader::Find("Standard")) {}

// The change count and the instance owner are left out: a copy starts again at 0 and belongs to no
// renderer, whatever the source was.
Material::Material(const Material& source)
    : Asset(),
      name(source.name),
      mainTextureScale(source.mainTextureScale),
      mainTextureOffset(source.mainTextureOffset),
      shader_(source.shader_),
      colors_(source.colors_),
      floats_(source.floats_),
      textures_(source.textures_),
      renderQueue_(source.renderQueue_) {}

void Material::SetShader(Shader* shader) {
    if (!shader) {
        Debug::LogError("Material '" + name + "': cannot use a missing shader; keeping '" + shader_->name() + "'");
        return;
    }
    // Compared by pointer, so going from "Standard" to "Diffuse" counts as a change although both
    // are lit with the same properties.
    if (shader_ != shader) ++version_;
    shader_ = shader;
}

void Material::SetColor(std::string_view property, Color c) {
    auto it = colors_.find(property);
    // Only a stored value is compared, not the shader's default. Setting white on a fresh material
    // therefore still adds an entry and raises the count.
    if (it != colors_.end() && it->second == c) return;
    ++version_;
    if (it != colors_.end()) it->second = c;
    else colors_.emplace(std::string(property), c);
}

Color Material::GetColor(std::string_view property) const {
    if (auto it = colors_.find(property); it != colors_.end()) return it->second;
    // The default is looked up at each call, so an unset property follows a shader change. An
    // unset "_SkyTint" reads (0.32, 0.52, 0.86, 1) under "Skybox/Procedural" and white under a
    // shader that lacks it.
    if (const auto* p = shader_->FindProperty(property)) return p->defaultColor;
    return Color::white();
}

void Material::SetFloat(std::string_view property, float v) {
    auto it = floats_.find(property);
    if (it != floats_.end() && it->second == v) return;
    ++version_;
    if (it != floats_.end()) it->second = v;
    else floats_.emplace(std::string(property), v);
}

float Material::GetFloat(std::string_view property) const {
    if (auto it = floats_.find(property); it != floats_.end()) return it->second;
    // An unset "_Exposure" reads 1 under "Skybox/Procedural"; a name the shader does not declare
    // reads 0.
    if (const auto* p = shader_->FindProperty(property)) return p->defaultFloat;
    return 0;
}

void Material::SetTexture(std::string_view property, Texture* texture) {
    auto it = textures_.find(property);
    // Setting null on a property with no entry passes this check: it stores a null entry and
    // counts as a change, once.
    if (it != textures_.end() && it->second.get() == texture) return;
    ++version_;
    if (it != textures_.end()) it->second = texture;
    else textures_.emplace(std::string(property), Ref<Texture>(texture));
}

// Textures have no shader default, so a property never set and one set to null look the same to
// the caller.
Texture* Material::GetTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.get();
}

// ---- files ------------------------------------------------------------------------------------

namespace {

// Being noreturn, it lets the readers below carry on after a check without an else branch.
[[noreturn]] void Bad(const std::string& origin, const std::string& what) {
    throw std::runtime_error(origin + ": " + what);
}

Color ReadColor(const nlohmann::json& j, const std::string& origin, const std::string& key) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {0, 0, 0, 1};
            // "#aaccff" has 7 characters, so (7 - 1) / 2 = 3 pairs are read at offsets 1, 3 and 5:
            // 170, 204 and 255 become about 0.667, 0.8 and 1. Alpha keeps its preset 1 unless a
            // fourth pair is given.
            for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
                try {
                    c[i] = static_cast<float>(std::stoi(s.substr(1 + i * 2, 2), nullptr, 16)) / 255.0f;
                } catch (const std::exception&) {
                    // Replaces the exception stoi throws for a pair without a leading hex digit by
                    // one naming the file and field.
                    Bad(origin, "field '" + key + "': bad colour '" + s + "'");
                }
            }
            return {c[0], c[1], c[2], c[3]};
        }
        Bad(origin, "field '" + key + "': bad colour '" + s + "'");
    }
    // Array components are taken as they are, without clamping, so values above 1 pass through;
    // with three, alpha stays 1.
    if (!j.is_array() || j.size() < 3 || j.size() > 4) Bad(origin, "field '" + key + "': expected [r, g, b] or [r, g, b, a]");
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) Bad(origin, "field '" + key + "': expected numbers");
        c[i] = j[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

Vector2 ReadVector2(const nlohmann::json& j, const std::string& origin, const std::string& key) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        Bad(origin, "field '" + key + "': expected [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

}  // namespace

// The material is held by a unique_ptr until the return, so an error thrown halfway frees it and
// the caller never sees a partly filled one.
std::unique_ptr<Material> Material::FromJson(const std::string& text, const std::string& origin,
                                             const std::function<Texture*(const std::string&)>& loadTexture) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        Bad(origin, std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object()) Bad(origin, "expected an object");
    Shader* shader = Shader::Find("Standard");
    // The shader is settled before the other keys because the constructor takes it; the loop below
    // then skips the key.
    if (j.contains("shader")) {
        if (!j["shader"].is_string()) Bad(origin, "field 'shader': expected a name");
        shader = Shader::Find(j["shader"].get<std::string>());
        if (!shader) Bad(origin, "field 'shader': no shader is named '" + j["shader"].get<std::string>() + "'");
    }
    auto m = std::make_unique<Material>(shader);
    // Null clears the property without calling the loader. A standard exception from the loader is
    // rethrown with the origin and field in front, so the message leads back to the entry.
    auto texture = [&](const nlohmann::json& v, const std::string& key) -> Texture* {
        if (v.is_null()) return nullptr;
        if (!v.is_string()) Bad(origin, "field '" + key + "': expected a texture path or null");
        try {
            return loadTexture(v.get<std::string>());
        } catch (const std::exception& e) {
            Bad(origin, "field '" + key + "': " + e.what());
        }
    };
    // nlohmann's default object iterates in sorted key order, not file order. "color" comes before
    // "colors" and "mainTexture" before "textures", so a "_Color" or "_MainTex" in the longer form
    // wins when both are present.
    for (auto& [key, value] : j.items()) {
        if (key == "shader") continue;
        if (key == "name") {
            if (!value.is_string()) Bad(origin, "field 'name': expected a string");
            m->name = value.get<std::string>();
        } else if (key == "color") {
            m->SetColor(ReadColor(value, origin, key));
        } else if (key == "mainTexture") {
            m->SetMainTexture(texture(value, key));
        } else if (key == "mainTextureScale") {
            m->mainTextureScale = ReadVector2(value, origin, key);
        } else if (key == "mainTextureOffset") {
            m->mainTextureOffset = ReadVector2(value, origin, key);
        } else if (key == "renderQueue") {
            if (!value.is_number_integer()) Bad(origin, "field 'renderQueue': expected an integer");
            // A negative number is accepted and means the shader's own queue, as the getter treats
            // values below 0 as unset.
            m->SetRenderQueue(value.get<int>());
        } else if (key == "colors" || key == "floats" || key == "textures") {
            if (!value.is_object()) Bad(origin, "field '" + key + "': expected an object of properties");
            // Property names are stored whether or not the shader declares them, while an unknown
            // key at the top level is refused.
            for (auto& [prop, v] : value.items()) {
                // Gives errors a dotted place, such as "colors._HorizonColor".
                std::string where = key + "." + prop;
                if (key == "colors") m->SetColor(prop, ReadColor(v, origin, where));
                else if (key == "floats") {
                    if (!v.is_number()) Bad(origin, "field '" + where + "': expected a number");
                    m->SetFloat(prop, v.get<float>());
                } else {
                    m->SetTexture(prop, texture(v, where));
                }
            }
        } else {
            Bad(origin, "unknown field '" + key + "'");
        }
    }
    return m;
}

}  // namespace engine
