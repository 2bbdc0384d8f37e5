#pragma once
// What the characters ask of the subsystems above them: the mission scripts, vehicles, audio, the
// AI and the multiplayer modes. The game installs each; the defaults give the neutral answers the
// callers rely on (nothing raised, no seat, no sound, no team mode, nobody told).

#include <cstdint>

class human;
class object;
struct inventory_item_info;
struct item_info;
struct stream2_container;
struct voice_persona;
struct weapon_info;

// What the character containers read of a 3-D item row.
struct character_item_view {
  const char* name = nullptr;
  const char* character_mesh_name = nullptr;  // ".ccmesh_pc", null for none
  const char* rig_name = nullptr;             // ".rig_pc", null for none
  stream2_container* container = nullptr;     // the item's own container, null for none
  bool multiplayer = false;
};

struct character_services {
  // Raises a mission-script event with up to two handles.
  void (*script_raise_event)(int event, uint32_t handle_a, uint32_t handle_b);
  // MINIMAL: the vehicles subsystem gives back the seat the human holds.
  void (*human_release_vehicle_seat)(human* h);
  // MINIMAL: the audio subsystem stops a playing sound by its handle.
  void (*sound_stop)(int32_t sound);
  // Whether the multiplayer match's mode is played in teams.
  bool (*multi_mode_is_team_mode)();
  // Tells the non-player characters that a team's attitudes changed.
  void (*npcs_team_attitude_changed)(int team);
  // The index of a named effect, -1 for none.
  int (*effect_find_index)(const char* name);
  // MINIMAL: the audio subsystem's voice personas: none is found, none has data, none is loaded.
  voice_persona* (*voice_persona_find)(const char* name);
  uint32_t (*voice_persona_flags)(const voice_persona* persona);
  bool (*voice_persona_data_ready)(const voice_persona* persona);
  int (*voice_persona_loaded_count)();
  void (*voice_persona_request)(voice_persona* persona);
  // MINIMAL: the multiplayer lobby's class records: none is known (false), so the table's own
  // values are the ones tested.
  bool (*multi_class_values)(const char* class_name, int32_t* hit_points, int32_t* knock_down_hits);
  // The 3-D item row of a name (case-insensitive), null for none.
  const item_info* (*item_info_find)(const char* name);
  // Whether the weapon of an inventory item has the flag "can scope". MINIMAL: the weapon rows are
  // not built; no weapon can scope (false) until the weapons subsystem installs it.
  bool (*inventory_item_can_scope)(const inventory_item_info* item);
  // MINIMAL: the world state subsystem: no district is controlled (0), no alert is raised (level 0,
  // yellow alert off).
  float (*district_viz_control_ratio)(int district);
  int (*alert_level_get)();
  bool (*alert_is_yellow)();
  // Whether the match's mode lets a player use a weapon row for a use (5: melee); the default,
  // without game modes, restricts nothing.
  bool (*multi_mode_weapon_allowed)(const human* player, const weapon_info* weapon, int use);
  // The default primary weapon row of a match participant's class, null for none.
  const weapon_info* (*multi_class_default_weapon)(uint32_t participant);
  // MINIMAL: the multiplayer lobby and modes: no handicap (1.0), no party mode (-1), no backpack
  // ability running (false).
  float (*multi_rubberband_factor)(int statistic, int multi_id);
  int (*party_mode_state)();
  bool (*multi_backpack_ability_active)(const human* h);
  // MINIMAL: the user-interface subsystem's localized text. By name the stand-in answers the id
  // itself (widened); by hash it knows no text (false), as a hash cannot be read back as its id.
  bool (*loc_text_by_hash)(uint32_t hash, const char16_t** out);
  const char16_t* (*loc_text_by_name)(const char* name, const char16_t* fallback);
  // The foley id of a name (any case), -1 for an empty or unknown name.
  int (*foley_find)(const char* name);
  // The fields of an item row the character containers read; false (and `out` untouched) for null.
  bool (*item_info_view)(const item_info* item, character_item_view* out);
};
character_services& character_services_get();
void character_services_reset();
