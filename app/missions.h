#pragma once
// The campaign's missions: the mission table "missions.xtbl" (one row per "Mission" element, the
// layout in docs/formats.md) and what the whole game asks of it: the rows by name and index, their
// completed, unlocked and started flags, the running mission, the requests the mission scripts
// leave for the mission flow, the mission's unique data and end warp object, and the flags the
// voice, radio and kiosks read. The mission flow (script/mission_flow.*) starts and ends the
// missions; the running index is mission_flow.running_mission (app/mission_flow.h), which the
// lower folders read directly.

#include <cstdint>

struct xml_node;

constexpr int MISSIONS_MAX = 32;  // section 8 keeps one bit per mission in a 32-bit word
constexpr int MISSION_NAME_SIZE = 48;
constexpr int MISSION_GROUP_LIST_MAX = 8;
constexpr int MISSION_TEXT_SIZE = 64;
constexpr const char* MISSIONS_TABLE_FILE = "missions.xtbl";

// The row's flags byte, and its started byte.
constexpr uint8_t MISSION_FLAG_DONE = 0x01;
constexpr uint8_t MISSION_FLAG_UNLOCKED = 0x40;
constexpr uint8_t MISSION_STARTED = 0x01;

// The row's kind word: a plain mission, one that offers the player a vehicle to switch to (its
// unique data names the vehicle), and the satellite camera's missions.
enum mission_row_kind : uint16_t {
  MISSION_KIND_PLAIN = 0,
  MISSION_KIND_VEHICLE_SWITCH = 2,
  MISSION_KIND_SATELLITE = 3,
};

// How the start activates the mission's script groups: one of the row's two groups with flags 1
// (the start group on a fresh start, the checkpoint group when resuming from a checkpoint; each at
// most once a run), or every group of the row's group list with flags 0.
enum mission_start_mode : uint8_t {
  MISSION_START_TWO_GROUPS = 0,
  MISSION_START_GROUP_LIST = 1,
};

struct mission_record {
  char name[MISSION_NAME_SIZE] = {};
  uint8_t flags = 0;    // MISSION_FLAG_*
  uint8_t started = 0;  // MISSION_STARTED while the running mission has passed its start
  uint16_t kind = MISSION_KIND_PLAIN;
  // The flags word the world reads while the mission runs (4 the alert stays quiet, 6 the crowd
  // panics at yellow, 8 nobody takes damage; "Flags_Word" in the table).
  int32_t flags_word = 0;
  // 0 "default", 1 "partytime", 2 "WMR", 3 "ants vs mag", 4 "tutorial", 5 "FMC", 6 "SniperHunter",
  // 7 "H2H", 8 "Cutscene".
  uint8_t mode = 0;
  uint32_t start_node = 0xffffffffu;  // object handle of its start node (set by the start nodes), -1 none
  uint8_t start_mode = MISSION_START_TWO_GROUPS;
  // Script group ids (script_group_add of the names), -1 none. The start group defaults to the
  // group named after the mission.
  int32_t start_group = -1, checkpoint_group = -1;
  int32_t group_list[MISSION_GROUP_LIST_MAX] = {};
  int group_count = 0;
  char resource_reservation[MISSION_NAME_SIZE] = {};  // the spawn resource locked while it runs ("" default)
  char district[MISSION_NAME_SIZE] = {};
  int32_t reward = 0;
  float bonus_multiplier = 1.0f;
  bool no_checkpoint = false;                             // the start saves no checkpoint
  bool keep_fade = false;                                 // the end leaves the screen faded
  char critical_area_message[MISSION_TEXT_SIZE] = {};     // localised string id, "" none
  char critical_area_voice_line[MISSION_TEXT_SIZE] = {};  // voice line on the player, "" none
  char persona_set[MISSION_NAME_SIZE] = {};               // the voice personas the mission keeps resident
};

// The table: read from the tables folder ("missions.xtbl"; a missing file leaves no rows), each
// row's name registered as a script group (the registration is the caller's: `register_group`
// answers a name's group id, -1 when refused). A row without a name, with an unknown mode or kind,
// or with a value that does not parse is refused with file, row and field, and the table with it
// (false, the reason in the thread's message buffer). A full table refuses.
// A table read in full replaces the rows as missions_replace does; a refused one leaves the rows
// as they were and registers no group. A repeated name (any case) and a text too long for its
// field are refused too.
using mission_group_register_fn = int32_t (*)(const char* name);
bool missions_load(const char* file, mission_group_register_fn register_group);
// The same over a parsed table (the tools and the fuzz harness); `file` names it in the reasons.
bool missions_read(const xml_node* table, const char* file, mission_group_register_fn register_group);
// Registers the data tool's check of "missions.xtbl" (the app folder's registration).
bool missions_check_register();
// The table becomes these rows (at most MISSIONS_MAX are kept), as after missions_clear.
void missions_replace(const mission_record* rows, int count);
// Adds a row of that name with its flags (or gives the row of that name its flags): its index, -1
// when the table is full (the tests' rows, built without a file).
int mission_add(const char* name, uint8_t flags);
void missions_clear();
int mission_count();

// The row at an index, null outside the table.
mission_record* mission_at(int index);
// By name, any case; null (or -1) for a name not in the table.
mission_record* mission_from_name(const char* name);
int mission_index_from_name(const char* name);
// The row's completed flag; false for -1 and for an index outside the table.
bool mission_is_completed(int index);
int missions_completed_count();
// Sets the mission's unlocked flag and tells the listener (the mission start nodes).
void mission_unlock(int index);
extern void (*mission_unlock_listener)();
// Every story mission is complete (the story progression flag).
extern bool mission_story_complete;
// The campaign is complete: every mission with a start node is done (false while no mission has
// one, since none was ever completed).
bool missions_campaign_completed();
// The global unlock switch: every mission counts as unlocked.
extern bool mission_unlock_all;

// The running mission (mission_flow.running_mission): its row, null while none runs.
mission_record* mission_current();
// The running row's flags word (0 while none runs).
int32_t current_mission_flags();
// A mission is selected and has passed its start (its started bit); false while none is selected.
// The script runtime skips its frame while a selected mission has not started.
bool mission_current_is_started();

// Whether a mission runs (the campaign's other half, every district liberated, is the activities'
// activity_all_districts_liberated).
struct campaign_state_info {
  bool mission_running = false;
};
campaign_state_info campaign_state();

// The requests the mission scripts leave for the mission flow, read in the following frames; all
// are cleared when the mission ends.
struct mission_requests_state {
  bool end = false;              // the mission ends
  bool cleanup = false;          // and its clean-up runs
  bool checkpoint_save = false;  // the game is saved as a checkpoint, then the flag clears
  bool draft_mode = false;       // the korrid convert civilians continuously
};
mission_requests_state& mission_requests();

// The mission's unique data, read by mission-specific code.
constexpr float MISSION_UNIQUE_NUMBER_RESET = -1.0f;
struct mission_unique_data_state {
  uint32_t handles[3] = {0xffffffffu, 0xffffffffu, 0xffffffffu};
  float numbers[2] = {MISSION_UNIQUE_NUMBER_RESET, MISSION_UNIQUE_NUMBER_RESET};
  bool set = false;
};
mission_unique_data_state& mission_unique_data();
// Outside a mission nothing; else handles -1, numbers reset, the set flag cleared. The satellite
// camera's stop for a kind-3 row is the caller's (the script action).
void mission_unique_data_clear();

// The object the player is moved to when the mission ends (-1 none).
extern uint32_t mission_end_warp_object;
// Radio requests are refused while set.
extern bool mission_dialogue_disabled;
// Radio lines other than priority 4 wait while above 0.
extern int32_t mission_game_pause_count;
// The campaign has shut the propaganda kiosks down.
extern bool mission_kiosks_shut_down;
// The local player died during the running mission: the mission flow fails it.
extern bool mission_player_died;
// The mission state back to none: the requests, the unique data, the end warp object, the flags
// above and every row's started byte (a world load, a new game).
void mission_runtime_reset();
