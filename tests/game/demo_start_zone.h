#pragma once
// The demo's start zone description (content/demo/demo_08_08.xml) with more objects, for tests
// that write a crowded copy of the start zone with `zvktool zone create`, and the copy of the data
// folder that holds it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/base/run_program.h"
#include "tests/build_paths.h"

// The description with `objects` (XML "<object>" elements) before its end; "" when it cannot be read.
inline std::string demo_start_zone_with(const std::string& objects) {
  std::ifstream in(build_paths::source_dir() + "/content/demo/demo_08_08.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string zone = text.str();
  const size_t end = zone.rfind("</zone>");
  return end == std::string::npos ? std::string() : zone.insert(end, objects);
}

// A copy of the data folder in `folder` (ending in '/') whose start zone is made from `description`
// (written there as `name`) by `zvktool zone create`; the tool's error output, "" when it made it.
inline std::string demo_data_with_start_zone(const std::string& folder, const std::string& description,
                                             const std::string& name) {
  std::filesystem::copy(build_paths::data_dir(), folder, std::filesystem::copy_options::recursive);
  const std::string path = folder + name;
  std::ofstream(path) << description;
  const program_result made =
      run_program({build_paths::tool_path(), "zone", "create", folder + "demo_08_08.zvkzone_pc", path});
  return made.exit_code == 0 ? std::string() : "zone create failed: " + made.err;
}

// A spawn region's zone object: a box of `half` metres about (x, y, z) for `team`, taking only
// characters (`npc_only`) or only vehicles.
inline std::string demo_spawn_region(unsigned handle, float x, float y, float z, float half, bool npc_only,
                                     const char* team) {
  char object[640];
  std::snprintf(object, sizeof object,
                "  <object><class>object_spawn_region</class><handle>0x%08X</handle>\n"
                "    <box>%.1f %.1f %.1f %.1f %.1f %.1f</box>\n"
                "    <prop><key>just_pos</key><vector>%.1f %.1f %.1f</vector></prop>\n"
                "    <prop><key>bb</key><box>%.1f 0 %.1f %.1f 4 %.1f</box></prop>\n"
                "    <prop><key>%s</key><byte>1</byte></prop>\n"
                "    <prop><key>team</key><text>%s</text></prop></object>\n",
                handle, x - half, y - 2.0f, z - half, x + half, y + 4.0f, z + half, x, y, z, -half, -half, half, half,
                npc_only ? "npc_only" : "vehicle_only", team);
  return object;
}
