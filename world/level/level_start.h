#pragma once
// Level start: the level request that switches to the level-load state (2), the start sequence
// that mounts the territory, creates the zone records, restores a saved game's sections and zone
// states, creates the persistent and starting zones' objects and runs the world until streaming
// settles, and the release of the world when the level ends. Level, territory and save names from
// outside (the last-level file, a saved game, a match setting) are checked before they reach a path.

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

class cfile;
struct world;
struct world_zone;

constexpr const char* LAST_LEVEL_FILE = "zvk_last_level_pc.txt";
constexpr const char* SAVED_GAME_LEVEL_EXTENSION = "zvks_pc";
constexpr int LEVEL_MP_ZONES_MAX = 10;

// How the last level start ended. A data fault (a missing territory, a damaged zone file or save,
// missing scripts) fails again on every try; an abort or a called-off match start may not.
enum level_start_result : uint8_t {
  LEVEL_START_OK,
  LEVEL_START_REFUSED,    // an unload, checkpoint or save was under way
  LEVEL_START_ABORTED,    // the loading screen asked for an abort, or the match start was called off
  LEVEL_START_DATA_FAULT  // the level's data is missing or damaged
};
constexpr size_t LEVEL_START_REASON_SIZE = 256;

struct level_info {
  char level_name[64] = {};
  char requested[64] = {};
  int32_t package_id = -1;
  char territory[64] = {};
  uint8_t start_cancel = 0;  // set by the shell: a match start is called off
  bool streamer_ready = false;
  int32_t objects_at_release = -1;  // live objects just before the last release
  level_start_result start_result = LEVEL_START_OK;
  char start_failure[LEVEL_START_REASON_SIZE] = {};  // the reason of the last failed start
};
level_info& level_state();
// Called by the level shut-down just before the world is released, its objects still in place
// (the executable takes its destruction census there). Null for none.
using level_release_observer = void (*)(world* w);
void level_release_observer_set(level_release_observer observer);
level_release_observer level_release_observer_get();

// What the level start tells the local player: where it starts, and that the level's world is
// released. The player is the characters'; until they install theirs, each entry does nothing.
struct level_player_hooks {
  void (*set_start)(const vector3& position, const matrix33& orientation);
  void (*forget)();
};
// Null entries take the default.
void level_player_install(const level_player_hooks& hooks);

// Parses the last-level file's text: line 1 the level name, line 2 "single" (any case) for a start
// without scripts. False with a reason for an empty or unsafe name.
bool last_level_parse(const char* text, size_t size, char* name64, bool* single);
// Reads the last-level file into the level name (and level flag bit 5); false when it is absent
// or refused.
bool last_level_read();
// The "-script NAME" switch's console script, checked at start-up (before any level starts): false
// with a reason naming it when it is not a name inside the data folder, cannot be read or is not
// text. True when none was given.
bool level_start_script_check();

bool world_request_level_load(const char* name, world* w, bool from_zone_name, bool without_scripts, int package_id);
bool world_request_level_reload(world* w);
// Creates the zone records (in a match at most 10, of columns and rows 7..9 or the persistent
// zone) and, with a save file, reads its zone count, sections 1 to 18 and zone states.
bool world_zones_create(world* w, int count, const char (*names)[64], cfile* save);
world_zone* world_open_level(world* w, const char* name, bool from_zone_name);
bool world_streaming_init(world* w);
bool world_level_objects_load(world* w, world_zone* start_zone);
void world_update_until_settled(world* w);
// Starts the requested level. A running level (a checkpoint's reload) is released first; a start
// that fails part-way releases what it made, leaves its reason in the message buffer and in
// level_state().start_failure, and says in start_result why it failed.
bool level_start();
void level_start_finish();
// Ends the level: zones, objects, streamer, persistent zone; the world's counts back at their start.
void world_release();
// The shut-down hook: releases a running level and says what is left.
void level_shutdown();
// True after a start that failed for a data fault: trying the same start again is pointless.
bool level_start_failed_for_data();
// Registers game state 2, the saved-game hand-over of state 56, the level-flow entries and the hooks.
bool level_start_register();
// Whether a multiplayer archive of that name exists (false for an unsafe name).
bool mp_level_archive_exists(const char* name);
// The front end's continue: the first autosave of the list, else back to the front end.
void world_continue_from_autosave();

// Registers the tweak "Clock_start_hour" (the level's registry).
void level_start_tweaks_register();
