/*
 * Compares two JSON scene reports and writes one line for each changed node or material, counting
 * them in SceneChanges. ReportScene captures a report along with the material objects it lists, in
 * order. CompareScenes parses both reports, then matches nodes by name and materials by the
 * material object at the same position as each report entry. A node counts only when its channel-1
 * summary changed. A material lists its changed values and maps, or only its kind, shader and maps
 * when it is new.
 */
#include "scene_changes.h"

#include <map>

#include <nlohmann/json.hpp>

#include "scene_report.h"

namespace {

using json = nlohmann::json;

// Entries of a report's array, by their "name".
std::map<std::string, json> ByName(const json& report, const char* key) {
    // Entries without a string name are skipped, and a later entry with a repeated name replaces
    // the earlier one.
    std::map<std::string, json> entries;
    if (report.contains(key) && report[key].is_array())
        for (const json& e : report[key])
            if (e.is_object() && e.contains("name") && e["name"].is_string())
                entries[e["name"].get<std::string>()] = e;
    return entries;
}

// The report's material entries by the material objects they describe.
std::map<Mtl*, json> ByMaterial(const json& report, const std::vector<Mtl*>& materials) {
    std::map<Mtl*, json> entries;
    // Entries pair with material objects by position; a report without a materials array pairs
    // nothing.
    const json& list = report.contains("materials") ? report["materials"] : json();
    for (size_t i = 0; i < materials.size() && list.is_array() && i < list.size(); i++)
        entries[materials[i]] = list[i];
    return entries;
}

std::string Joined(const json& names) {
    std::string text;
    for (const json& n : names)
        text += (text.empty() ? "" : ", ") + (n.is_string() ? n.get<std::string>() : n.dump());
    // An empty list reads "none".
    return text.empty() ? "none" : text;
}

json ChannelOne(const json& node) {
    // Null when the node has no mesh object or its mesh has no channel1.
    return node.contains("mesh") && node["mesh"].is_object() ? node["mesh"].value("channel1", json())
                                                             : json();
}

void CompareNodes(const json& before, const json& after, SceneChanges& changes) {
    std::map<std::string, json> old = ByName(before, "nodes");
    for (const auto& [name, node] : ByName(after, "nodes")) {
        auto was = old.find(name);
        json uv = ChannelOne(node);
        // New nodes, nodes that now lack channel 1, and unchanged nodes are skipped; a node that
        // gained channel 1 counts.
        if (was == old.end() || uv.is_null() || ChannelOne(was->second) == uv)
            continue;
        changes.changedNodes++;
        changes.text += "coordinates  " + name + ": channel 1 now " + std::to_string(uv.value("verts", 0)) +
                        " vertices, " + std::to_string(uv.value("faces", 0)) + " faces; modifiers " +
                        Joined(node.value("modifiers", json::array())) + "\n";
    }
}

void Append(std::string& list, const std::string& item) {
    list += (list.empty() ? "" : "; ") + item;
}

// "channel map state S, file" for every map whose texture or file differs from oldMaps (all maps
// that hold anything when oldMaps is empty).
void ChangedMaps(const json& oldMaps, const json& newMaps, std::string& text) {
    // A map's channel index follows the shader: a new shader alone changes no map.
    auto content = [](json map) {
        // With index removed, two maps that differ only in index compare equal.
        map.erase("index");
        return map;
    };
    for (size_t i = 0; i < newMaps.size(); i++) {
        const json& map = newMaps[i];
        if (map.value("state", json()).is_null())
            continue; // the shader has no such channel, which the shader's change says
        bool fresh = i >= oldMaps.size();
        // An old map is reported when its content changed; a new slot is reported only when its
        // state is not 0 or it has a texture.
        if ((!fresh && content(oldMaps[i]) == content(map)) ||
            (fresh && map.value("state", json(0)) == json(0) && map.value("texture", json()).is_null()))
            continue;
        // The file name is used first, then the texture name followed by " texture", else "no
        // bitmap".
        std::string file = map.value("file", json()).is_string() ? map["file"].get<std::string>()
                           : map.value("texture", json()).is_string()
                               ? map["texture"].get<std::string>() + " texture"
                               : "no bitmap";
        Append(text, map.value("channel", std::string("?")) + " map state " +
                         map.value("state", json()).dump() + ", " + file);
    }
}

// What differs between two entries of one material (everything of a new one, whose was is null).
std::string MaterialChanges(const json& was, const json& now) {
    static const char* const values[] = {"kind",       "shader",    "diffuse",        "specular",
                                         "ambient",    "selfIllum", "selfIllumColor", "specularLevel",
                                         "glossiness", "subs"};
    std::string text;
    for (const char* key : values) {
        // Keys absent from the new entry, or equal to the old entry's values, are not reported.
        if (!now.contains(key) || (was.is_object() && was.value(key, json()) == now[key]))
            continue;
        if (!was.is_object() && key != std::string("kind") && key != std::string("shader"))
            continue; // a new material: its kind and shader say enough beside its maps
        const json& value = now[key];
        Append(text, std::string(key) + " " + (value.is_string() ? value.get<std::string>() : value.dump()));
    }
    ChangedMaps(was.is_object() ? was.value("maps", json::array()) : json::array(),
                now.value("maps", json::array()), text);
    return text;
}

void CompareMaterials(const ReportedScene& before, const json& a, const ReportedScene& after, const json& b,
                      SceneChanges& changes) {
    std::map<Mtl*, json> old = ByMaterial(a, before.materials);
    const json& list = b["materials"];
    // The after report is walked in order, and each material object is looked up among the before
    // entries; one that is missing there is new.
    for (size_t i = 0; i < after.materials.size() && list.is_array() && i < list.size(); i++) {
        const json& now = list[i];
        auto was = old.find(after.materials[i]);
        bool fresh = was == old.end();
        std::string what = MaterialChanges(fresh ? json() : was->second, now);
        if (what.empty())
            continue;
        changes.changedMaterials++;
        changes.newMaterials += fresh ? 1 : 0;
        changes.text +=
            "material     " + now.value("name", std::string()) + (fresh ? " (new): " : ": ") + what + "\n";
    }
}

} // namespace

ReportedScene ReportScene(Interface* ip) {
    ReportedScene scene;
    scene.report = SceneReport(ip, scene.materials);
    return scene;
}

SceneChanges CompareScenes(const ReportedScene& before, const ReportedScene& after) {
    SceneChanges changes;
    // Parsing does not throw: bad text gives a discarded value, which is not an object and so ends
    // in "not a scene report".
    json a = json::parse(before.report, nullptr, false);
    json b = json::parse(after.report, nullptr, false);
    if (!a.is_object() || !b.is_object()) {
        changes.text = "not a scene report\n";
        return changes;
    }
    CompareNodes(a, b, changes);
    CompareMaterials(before, a, after, b, changes);
    return changes;
}
