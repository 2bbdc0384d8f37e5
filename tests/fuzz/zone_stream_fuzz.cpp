// Zone and layer files: the checked view over the file (header, handle index, handle list,
// records and their property blocks), then every record walked and found again by handle.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tests/world/zone_stream_fuzz.h"
#include "tools/tool_commands.h"

namespace {

// The input is the file itself, with no selector byte in front and nothing to split, so a seed is
// exactly what the tool wrote. Nothing is kept here between calls, and an empty input is passed on
// like any other.
void run(const uint8_t* data, size_t size) { zone_stream_fuzz_one(data, size); }

const char ZONE[] = R"(<zone>
  <flags>0</flags>
  <zone_hash>0x1234</zone_hash>
  <handle_list>0x78000001 0x78000002</handle_list>
  <object>
    <class>obj_zone</class>
    <handle>0x78000001</handle>
    <prop><key>just_pos</key><vector>-255.5 0 -255.5</vector></prop>
  </object>
  <object>
    <class>navpoint</class>
    <handle>0x78001234</handle>
    <parent>0x78000001</parent>
    <box>1 2 3 4 5 6</box>
    <prop><key>display_name</key><text>Tower gate</text></prop>
    <prop><key>op</key><transform>10 20 30 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>shape_state</key><buffer>00ff10</buffer></prop>
  </object>
  <object>
    <class>object_path_road</class>
    <handle>0x78000003</handle>
    <prop><key>just_pos</key><vector>0 0 0</vector></prop>
    <prop><key>path_road_flags</key><int>0x11</int></prop>
    <road><node>0 0 0 3 0 0 4</node><node>10 0 0 3 0 0 4</node><junction>0x78000004 1 0</junction></road>
  </object>
  <object>
    <class>navpoint</class>
    <handle>0x78000005</handle>
    <prop><key>navpoint_data</key><navpoint_data>3 patrol 1 0.5 10 2</navpoint_data></prop>
    <prop><key>obj_links</key><handles>0x78001234 0x78000006</handles></prop>
  </object>
  <object>
    <class>object_patrol</class>
    <handle>0x78000007</handle>
    <prop><key>patrol_start</key><handle>0x78000005</handle></prop>
    <prop><key>looping_patrol</key><byte>0</byte></prop>
  </object>
  <object>
    <class>object_restricted_area</class>
    <handle>0x78000008</handle>
    <prop><key>yellow_num_points</key><int>3</int></prop>
    <prop><key>yellow_polygon</key><floats>0 0 0 10 10 10</floats></prop>
    <prop><key>warning_num_points</key><int>4</int></prop>
    <prop><key>warning_polygon</key><floats>-5 -5 -5 15 15 15 15 -5</floats></prop>
    <prop><key>disabled</key><byte>1</byte></prop>
  </object>
  <object>
    <class>vururedo_ambush_region</class>
    <handle>0x78000009</handle>
    <prop><key>bb</key><box>-10 -5 -10 10 5 10</box></prop>
    <prop><key>day_trigger_prob</key><float>0.5</float></prop>
    <prop><key>max_ambush_squads</key><int>2</int></prop>
  </object>
  <object>
    <class>cover_node</class>
    <handle>0x7800000a</handle>
    <prop><key>def_angle_left</key><float>90</float></prop>
    <prop><key>off_angle_left</key><float>120</float></prop>
    <prop><key>firing_flags</key><text>standing left</text></prop>
    <prop><key>covernode_data</key><buffer>000000000000b442503c140002</buffer></prop>
  </object>
  <object>
    <class>object_guard_node</class>
    <handle>0x7800000b</handle>
    <prop><key>group_id</key><int>2</int></prop>
    <prop><key>angle_left</key><float>200</float></prop>
    <prop><key>angle_right</key><float>60</float></prop>
  </object>
  <object>
    <class>object_bounding_box</class>
    <handle>0x7800000c</handle>
    <prop><key>bb</key><box>-4 -1 -1 4 1 1</box></prop>
    <prop><key>bounding_box_type</key><text>GPS Target</text></prop>
  </object>
  <object>
    <class>object_dummy</class>
    <handle>0x7800000d</handle>
    <prop><key>dummy_type</key><text>Barricade</text></prop>
    <prop><key>dummy_type_internal</key><int>4</int></prop>
  </object>
  <object>
    <class>obj_light</class>
    <handle>0x7800000e</handle>
    <prop><key>light_type</key><text>spot</text></prop>
    <prop><key>atten_start</key><float>2</float></prop>
    <prop><key>atten_range</key><float>8</float></prop>
    <prop><key>light_flags</key><text>daytime use_clipping</text></prop>
    <prop><key>min_clip</key><vector>-1 -1 -1</vector></prop>
    <prop><key>max_clip</key><vector>1 1 1</vector></prop>
    <prop><key>clip_mesh</key><text>door_frame</text></prop>
  </object>
  <object><class>object_bftp_node</class><handle>0x78000020</handle>
    <prop><key>op</key><transform>2 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>tag_node</key><byte>1</byte></prop>
    <prop><key>pair_number</key><int>1</int></prop></object>
  <object><class>object_mission_start_node</class><handle>0x78000021</handle>
    <prop><key>op</key><transform>3 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>mission_info</key><text>demo_mission</text></prop></object>
  <object><class>object_raid_node</class><handle>0x78000022</handle>
    <prop><key>op</key><transform>4 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>raid_type</key><text>demo_raid</text></prop></object>
  <object><class>object_activity_spawn</class><handle>0x78000023</handle>
    <prop><key>op</key><transform>5 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>activity_type</key><text>raid</text></prop></object>
  <object><class>object_squad_spawn_node</class><handle>0x78000024</handle><parent>0x78000007</parent>
    <prop><key>op</key><transform>6 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>squad_def</key><text>demo_viz_patrol</text></prop>
    <prop><key>respawn_speed</key><text>Medium</text></prop>
    <prop><key>default_orders</key><text>Roadblock</text></prop>
    <prop><key>spawn_prob</key><float>1.7</float></prop>
    <prop><key>night_spawn_prob</key><float>-0.2</float></prop>
    <prop><key>safehouse_vip</key><byte>1</byte></prop></object>
  <object><class>object_vehicle_spawn_node</class><handle>0x78000025</handle>
    <prop><key>op</key><transform>7 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>spawn_set</key><text>demo_convoy_cars</text></prop>
    <prop><key>player_vehicle_respawn</key><byte>1</byte></prop></object>
  <object><class>object_npc_spawn_node</class><handle>0x78000026</handle>
    <prop><key>op</key><transform>8 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>spawn_set</key><text>Hostages_VIZ</text></prop>
    <prop><key>dead_body</key><byte>1</byte></prop></object>
  <object><class>object_turret_spawn_node</class><handle>0x78000027</handle>
    <prop><key>op</key><transform>9 0 2 1 0 0 0 1 0 0 0 1</transform></prop>
    <prop><key>turret_type</key><text>demo_turret</text></prop>
    <prop><key>rotation_limit</key><float>45</float></prop></object>
  <object><class>object_spawn_region</class><handle>0x78000028</handle>
    <prop><key>bb</key><box>-4 -1 -4 4 1 4</box></prop>
    <prop><key>npc_only</key><byte>1</byte></prop>
    <prop><key>team</key><text>VIZ</text></prop></object>
  <object><class>trigger_region</class><handle>0x78000029</handle>
    <prop><key>trigger_shape</key><text>sphere</text></prop>
    <prop><key>outer_radius</key><float>10</float></prop>
    <prop><key>region_type</key><text>kill human</text></prop>
    <prop><key>region_kill_type</key><text>mine</text></prop>
    <prop><key>trigger_flags</key><text>not_in_mission not_in_activity</text></prop></object>
  <object><class>object_safehouse</class><handle>0x7800002a</handle>
    <prop><key>visible</key><byte>1</byte></prop>
    <prop><key>disabled_flags</key><int>5</int></prop>
    <prop><key>display_name_tag</key><text>SH_DEMO</text></prop></object>
  <object><class>object_upgrade_node</class><handle>0x7800002b</handle>
    <prop><key>upgrade_type</key><text>Vehicles</text></prop></object>
  <object>
    <class>ladder</class>
    <handle>0x78000002</handle>
    <world_level>1</world_level>
    <next_sibling>0x78001234</next_sibling>
  </object>
</zone>
)";

// Unlike the zone, the layer gives no flags, hash or handle list, and its two records have no
// properties, so this seed covers records with nothing but a class, a handle and, for the second,
// a parent. The parent 0x78000010 stands before its child 0x78000011.
const char LAYER[] = R"(<zone>
  <object><class>navpoint</class><handle>0x78000010</handle></object>
  <object><class>navpoint</class><handle>0x78000011</handle><parent>0x78000010</parent></object>
</zone>
)";

// Writes a description, runs `zvktool zone create` on it in this process and returns the file.
fuzz_input build(const char* description, const char* out_name) {
  // The length is that of the text without its closing null, so the null does not end up in the
  // file. Every call writes the same seed.xml, which is why a description has to be turned into
  // its output before the next one is put there.
  std::string desc = fuzz_put_file("seed.xml", description, std::string(description).size());
  std::string out = fuzz_scratch_folder() + out_name;
  // The tool takes writable char pointers, so the words are held as strings of their own. The
  // first is a copy of the path, so out still names the file to read back whatever the tool does
  // to its arguments.
  std::vector<std::string> words = {"create", out, desc};
  std::vector<char*> argv;
  // The loop goes by reference because the pointers must lead into the strings in words; a copy
  // would die at the end of each pass and leave argv dangling. For the same reason words must not
  // grow or be changed after this.
  for (std::string& word : words) argv.push_back(word.data());
  // An empty path means there is no description to read, and the test on it comes first so that
  // the tool is not run then. The count passed is 3, and "create" is argument 0: no program name
  // precedes it. A nonzero result gives an empty input, which seeds() takes as a failed build.
  if (desc.empty() || tool_zone_main(static_cast<int>(argv.size()), argv.data()) != 0) return {};
  return fuzz_read_file(out);
}

void seeds(fuzz_seed_list& out) {
  // The braces build their elements from left to right, so the zone is written, converted and read
  // back before the layer reuses seed.xml. The output names differ as well, each with the ending
  // of its kind of file. A failed build is left out without a message, so the list may hold two
  // seeds, one or none.
  for (fuzz_input seed : {build(ZONE, "seed.zvkzone_pc"), build(LAYER, "seed.layer_pc")})
    if (!seed.empty()) out.push_back(seed);
}

}  // namespace

// run and seeds have internal linkage through the unnamed namespace, so other targets can use the
// same two names; the macro therefore has to stand in this source file, after both.
ZVK_FUZZ_TARGET(zone_stream, seeds, run, nullptr);
