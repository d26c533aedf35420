#include "scene_changes.h"

#include <map>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Entries of a report's array, by their "name".
std::map<std::string, json> ByName(const json& report, const char* key) {
    std::map<std::string, json> entries;
    if (report.contains(key) && report[key].is_array())
        for (const json& e : report[key])
            if (e.is_object() && e.contains("name") && e["name"].is_string())
                entries[e["name"].get<std::string>()] = e;
    return entries;
}

std::string Joined(const json& names) {
    std::string text;
    for (const json& n : names)
        text += (text.empty() ? "" : ", ") + (n.is_string() ? n.get<std::string>() : n.dump());
    return text.empty() ? "none" : text;
}

json ChannelOne(const json& node) {
    return node.contains("mesh") && node["mesh"].is_object() ? node["mesh"].value("channel1", json())
                                                             : json();
}

void CompareNodes(const json& before, const json& after, SceneChanges& changes) {
    std::map<std::string, json> old = ByName(before, "nodes");
    for (const auto& [name, node] : ByName(after, "nodes")) {
        auto was = old.find(name);
        json uv = ChannelOne(node);
        if (was == old.end() || uv.is_null() || ChannelOne(was->second) == uv)
            continue;
        changes.changedNodes++;
        changes.text += "coordinates  " + name + ": channel 1 now " + std::to_string(uv.value("verts", 0)) +
                        " vertices, " + std::to_string(uv.value("faces", 0)) + " faces; modifiers " +
                        Joined(node.value("modifiers", json::array())) + "\n";
    }
}

// "channel: file" for every map whose texture or file changed.
std::string ChangedMaps(const json& oldMaps, const json& newMaps) {
    std::string text;
    for (size_t i = 0; i < newMaps.size(); i++) {
        const json& map = newMaps[i];
        if (i < oldMaps.size() && oldMaps[i] == map)
            continue;
        std::string file =
            map.value("file", json()).is_string() ? map["file"].get<std::string>() : "no bitmap";
        text += (text.empty() ? "" : "; ") + map.value("channel", std::string("?")) + " map state " +
                map.value("state", json()).dump() + ", " + file;
    }
    return text;
}

void CompareMaterials(const json& before, const json& after, SceneChanges& changes) {
    std::map<std::string, json> old = ByName(before, "materials");
    for (const auto& [name, mtl] : ByName(after, "materials")) {
        auto was = old.find(name);
        if (was == old.end() || !mtl.contains("maps"))
            continue;
        std::string maps = ChangedMaps(was->second.value("maps", json::array()), mtl["maps"]);
        if (maps.empty())
            continue;
        changes.changedMaterials++;
        changes.text += "material     " + name + ": " + maps + "\n";
    }
}

} // namespace

SceneChanges CompareSceneReports(const std::string& before, const std::string& after) {
    SceneChanges changes;
    json a = json::parse(before, nullptr, false);
    json b = json::parse(after, nullptr, false);
    if (!a.is_object() || !b.is_object()) {
        changes.text = "not a scene report\n";
        return changes;
    }
    CompareNodes(a, b, changes);
    CompareMaterials(a, b, changes);
    return changes;
}
