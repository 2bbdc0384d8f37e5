#pragma once
// The saved world: two save slots in the "world_state" pool, the body ("ZVKS" version 52) of
// framed sections written by the world and the other subsystems in a fixed order with the zone
// states between sections 18 and 19, checkpoints, and the commit of a save to the save writer.
//
// A body is written into a staging buffer and moves into the active slot only when
// world_save_finish succeeds: a save that fails half-way keeps the previous save.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/vector.h"

class cfile;
struct world;
struct save_slot_info;

constexpr uint32_t SAVED_WORLD_MAGIC = 0x534B565A;  // "ZVKS"
constexpr uint32_t SAVED_WORLD_VERSION = 52;
constexpr int32_t SAVED_WORLD_SLOT_CAPACITY = 0x280000;
constexpr int SAVED_WORLD_SECTIONS = 23;
constexpr size_t SAVED_WORLD_SCRIPT_SCRATCH = 1u << 20;
// The largest zone-state buffer a save may ask for: a deflated zone image of at most 512 KB.
constexpr uint32_t SAVED_WORLD_ZONE_STATE_MAX = 512 * 1024 + 1024;

// Level flag bits (app/level_flow.h holds the words).
constexpr uint32_t LEVEL_FLAG_WITHOUT_SCRIPTS = 0x20;
constexpr uint32_t LEVEL_FLAG_RESPAWN_GIVEN = 0x40;
constexpr uint32_t LEVEL_FLAG_MISSION_SLOT = 0x80;
constexpr uint32_t LEVEL_FLAG2_RESPAWN_AT_PLAYER = 0x10;

struct save_transform {
  vector3 position{};
  float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct world_save_slot {
  save_transform respawn;
  save_transform player;
  uint8_t* buffer = nullptr;
  int32_t used = 0;
  int32_t capacity = 0;
};

// An owner's section pair; the defaults write and read nothing.
using section_save_fn = bool (*)(cfile* file);
using section_load_fn = bool (*)(cfile* file);
void saved_world_section_install(int section, section_save_fn save, section_load_fn load);

// What the save needs of the player (characters/ installs it).
struct saved_world_player {
  // The local player's transform; false when there is no local player.
  bool (*transform)(save_transform* out);
  // Settles the player's current action before the save.
  void (*settle_action)();
};
void saved_world_player_install(const saved_world_player& player);

// What a load asks of the music (the game installs the music control's): a save whose music index
// differs from the current one makes it current (saved_world_state::music_index, the music's
// progression index) and resets the music's progression.
struct saved_world_music {
  void (*progression_reset)();
};
void saved_world_music_install(const saved_world_music& music);

// What a load that meets a corrupt save shows: a message box with a title and a text.
// The game installs the interface's message box; without one (and for null) the shell's shows it.
using saved_world_message_box_fn = void (*)(const char* title, const char* text);
void saved_world_message_box_install(saved_world_message_box_fn show);

// The world's saved state outside the object tables.
struct saved_world_state {
  world_save_slot slots[2];
  int active_slot = 0;
  float progression = 0.0f;
  float progression_max = 5.0f;
  uint8_t spawn_node_state = 0;
  uint32_t music_index = 0;  // the music's progression index (0..5)
  uint8_t team_attitudes[64] = {};
  save_transform given_respawn;
  const save_slot_info* checkpoint_info = nullptr;
  uint8_t respawn_flag = 0;
};
saved_world_state& saved_world();

// Takes the two slots from the 5 MB "world_state" pool (half each) and resets the state.
bool saved_world_init();
void saved_world_reset();

// ---- writing ----
bool world_save_begin(world* w);
bool world_save_finish(world* w);
// Builds the slot information and commits the body; false (nothing written) when the extended
// body reaches the commit limit.
bool world_save_commit(const uint8_t* data, size_t size, const save_slot_info* info, bool autosave);
// The active slot's respawn position, or null when it is empty.
const vector3* world_save_slot_respawn(world* w);
void world_set_progression_level(float level);
// Installs the save halves into the world hooks and the checkpoint entries into the level flow.
void saved_world_install();

// ---- checkpoints ----
void world_checkpoint(bool autosave, world* w, const save_slot_info* info, bool mission);
void world_checkpoint_request();
void world_checkpoint_at(const vector3& position, const float orientation[9]);
void world_checkpoint_at_2(const vector3& position, const float orientation[9], world* w);
bool world_checkpoint_execute(world* w);
// Registers the console command "checkpoint" (world_checkpoint_request: the autosave, then the
// level again from it); true when it is there.
bool saved_world_console_register();

// ---- reading ----
// Opens the body and reads magic, version and the zone name (into `zone_name`, 64 bytes). On a
// wrong magic or version the message box shows "MENU_LOAD_FAILED_TITLE" / "PLT_LOAD_CORRUPT".
bool saved_world_read_header(cfile* file, char* zone_name);
// The zone count (must equal `zone_count`), sections 1 to 18 and the zone states of the world's
// loaded zones. A damaged body is refused with the message box.
bool saved_world_read_zones(cfile* file, world* w, int zone_count);
// One framed section (19 to 23) through its reader.
bool saved_world_read_section(cfile* file, int section);
// The body as a list of sections and zone states, for the data tool (false: damaged).
struct saved_world_listing {
  char zone_name[64] = {};
  uint32_t zone_count = 0;
  uint32_t markers[SAVED_WORLD_SECTIONS + 1] = {};
  uint32_t sizes[SAVED_WORLD_SECTIONS + 1] = {};
  int sections_read = 0;
  int zones_read = 0;
  struct zone_entry {
    char name[64];
    uint32_t used, capacity;
  } zones[256] = {};
};
bool saved_world_list(const uint8_t* data, size_t size, saved_world_listing* out);

// Section 3's script state (after its size word) inflated; false with a reason when it does not.
bool saved_world_script_state_inflate(const uint8_t* packed, size_t size, std::vector<uint8_t>* out);

// Fuzz entry: reads a whole body into a scratch world of two zones.
void saved_world_fuzz_one(const uint8_t* data, size_t size);
