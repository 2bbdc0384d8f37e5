#pragma once
// The player: the world-object class (object type 0, subtype 3, class "player") of the characters
// that people steer: the local player of a single-player game and every participant of a match.
// It derives from the human and adds the player record: zoom, the vehicle-entry request, the
// ally-squad links, the per-frame update's timers, the steering velocities and the progress block
// (`player_meta_data`). Records come from the player pool (characters/player_pool.h).

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human.h"
#include "characters/human_damage_state.h"
#include "characters/player_cover_state.h"
#include "characters/player_interaction_state.h"

class cfile;
struct character_info;

// `player_flags` bits.
constexpr uint32_t PLAYER_F_NODE_IN_USE = 0x1;
constexpr uint32_t PLAYER_F_DETACHED = 0x2;  // cleared by detach_all
constexpr uint32_t PLAYER_F_RESET = 0x4;     // set by every reset
constexpr uint32_t PLAYER_F_VEHICLE_ENTRY = 0x8;
constexpr uint32_t PLAYER_F_UNDYING = 0x10;
constexpr uint32_t PLAYER_F_SPRINTING = 0x40;
constexpr uint32_t PLAYER_F_NO_TURN = 0x80;
constexpr uint32_t PLAYER_F_HOLD_FACING = 0x400;
constexpr uint32_t PLAYER_F_WEAPONS_HOLSTERED = 0x2000;
constexpr uint32_t PLAYER_F_PARKED = 0x4000;
constexpr uint32_t PLAYER_F_UNLIMITED_AMMO = 0x8000000;  // his weapons use up no rounds (single player)
constexpr uint32_t PLAYER_F_RADIATED = 0x10000000;
constexpr uint32_t PLAYER_F_BEHIND_WARNING = 0x40000000;

// `human_flags` bits the player sets.
constexpr uint32_t PLAYER_HUMAN_F0_RESET_SET = 0x100000 | 0x200000;
constexpr uint32_t PLAYER_HUMAN_F2_LOCAL = 0x100000;

constexpr int PLAYER_TRAIL_POINTS = 8;
constexpr int32_t PLAYER_TRAIL_MS = 250;
constexpr int PLAYER_ATTACHED_EFFECTS = 10;
constexpr int PLAYER_PARTICIPANTS = 16;
constexpr int PLAYER_UPGRADES = 39;
constexpr uint32_t PLAYER_PLAY_TIME_MAX = 1800000000u;
constexpr int32_t PLAYER_SALVAGE_MAX = 30000;
constexpr int32_t PLAYER_RADIATION_MS = 1000;  // the radiation check's period

// The character-table entries of the local player in single player.
constexpr const char* PLAYER_ENTRY = "zvk_PC";
constexpr const char* PLAYER_ENTRY_DLC = "zvk_PC_DLC";

// Metrics events the player code sends.
constexpr int PLAYER_METRICS_FIRST_STREAM_IN = 2;
constexpr int PLAYER_METRICS_RESUPPLY = 7;
constexpr int PLAYER_METRICS_JETPACK = 31;

// Saved-game sections the local player reads at its creation.
constexpr int PLAYER_SAVE_SECTION_INVENTORY = 21;
constexpr int PLAYER_SAVE_SECTION_PROGRESS = 22;

// One upgrade's record (8 bytes, saved as they stand): the level owned, a byte carried along, and
// the masks of levels that may be bought, have been announced and have been viewed.
struct player_upgrade_record {
  uint8_t level = 0;
  uint8_t unused = 0;
  uint16_t available = 0, announced = 0, viewed = 0;
};

// The player's progress block: salvage, finds, the district it was last counted in, the upgrade
// records and the play time.
class player_meta_data {
 public:
  virtual ~player_meta_data() = default;

  int32_t salvage = 0;
  int32_t mining_finds = 0;
  int32_t crate_finds = 0;
  uint32_t district_hash = 0;
  uint32_t district_entered_ms = 0;
  player_upgrade_record upgrades[PLAYER_UPGRADES];
  uint32_t play_time_ms = 0;
  uint32_t play_time_at_death = 0;
};
// Adds to the play time, which stops at PLAYER_PLAY_TIME_MAX.
void player_meta_count_play_time(player_meta_data* meta, uint32_t ms);

// MINIMAL: the multiplayer modes subsystem: the backpacks; the steering reads only the speed of the
// worn backpack's active block.
struct player_backpack {
  float speed_factor = 1.0f;
  bool overrides_speed = false;
  float speed = 0.0f;
};

// The five permission masks of the player's controls.
struct player_control_masks {
  uint32_t group_mask = 0;
  uint32_t general_mask = 0;
  uint32_t foot_mask = 0;
  uint32_t vehicle_mask = 0;
  uint32_t extra_mask = 0;
};

struct player_trail_point {
  vector3 position;
  int32_t elapsed_ms = PLAYER_TRAIL_MS;
};

struct player_attached_effect {
  object_handle effect = OBJECT_HANDLE_NONE;
  float alpha = 0.0f;
};

class player : public human {
 public:
  player();  // player_construct
  ~player() override;

  // ---- object operations ----
  const char* get_class_name() override { return "player"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  // The player is saved through its transform and sections, never in its zone's state.
  int get_save_kind() override { return SAVE_KIND_NONE; }
  virtual bool is_in_own_zone() { return false; }
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void release() override;
  bool hit_timer_expired() override;

  // ---- the record (in-memory layout ours) ----
  object_handle request_target = OBJECT_HANDLE_NONE;
  timestamp lock_timer;  // the aim lock-on
  object_handle lock_target = OBJECT_HANDLE_NONE;
  // The aim (characters/player_aim.h): the object under the crosshair and the point aimed at, the
  // penetrating trace's human, and the remembered enemy with its memory timer.
  object_handle aim_target = OBJECT_HANDLE_NONE;
  object_handle penetration_target = OBJECT_HANDLE_NONE;
  vector3 penetration_point;
  vector3 aim_point;
  timestamp target_memory_timer;
  object_handle remembered_enemy = OBJECT_HANDLE_NONE;
  int32_t zoom_mode = 0;  // 0 none, 1 sprint-lowered, 2 fine aim, 3 scope
  int32_t previous_zoom_mode = 0;
  float jetpack_fuel = 0.0f;
  int32_t jetpack_sound = -1;
  object_handle jetpack_effect = OBJECT_HANDLE_NONE;
  uint32_t jetpack_flags = 0;  // JETPACK_* bits (characters/player_life.h)
  uint32_t player_flags = 0;
  uint32_t player_flags2 = 0;
  uint8_t can_hold = 0;
  object_handle held_object = OBJECT_HANDLE_NONE;
  timestamp death_timer;
  // The vehicle-entry request: state 1 while a walk to the vehicle runs.
  int32_t vehicle_entry_state = 0;
  object_handle vehicle_entry_target = OBJECT_HANDLE_NONE;
  uint8_t vehicle_entry_run = 0;
  const player_backpack* backpack = nullptr;
  vector3 remote_camera_position;
  matrix33 remote_camera_orientation;
  int32_t multi_slot_in_use = 0;
  int32_t game_data_handle = -1;
  object_handle spawn_object = OBJECT_HANDLE_NONE;
  float damage_by_participant[PLAYER_PARTICIPANTS] = {};
  timestamp ladder_timer;
  int32_t metrics_log_handle = 0;
  // The steering's world-space velocities (characters/player_steering.h).
  vector3 steer_velocity;
  vector3 desired_velocity;
  // The steering's animation rate for a running action that allows rate changes.
  // missing: the action table's rate flag; no action takes it.
  float action_anim_rate = 1.0f;
  float cover_lean = 0.0f;
  float look_down_lean = 0.0f;
  timestamp idle_action_timer;
  timestamp footstep_noise_timer;
  timestamp push_timer;
  object_handle resupply_target = OBJECT_HANDLE_NONE;
  timestamp move_lock_timer;
  // The control dispatch's permission masks and requests, rebuilt every frame (camera/player_controls.h).
  player_control_masks control_masks;
  uint32_t control_requests[3] = {};
  timestamp pick_up_timer;
  // The inventory an activity keeps aside, in the saved-inventory layout
  // (characters/player_inventory.h).
  uint8_t inventory_snapshot[1024] = {};
  timestamp dash_timer;  // armed by the controls
  object_handle ally_squads[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  timestamp squad_check_timer;
  player_attached_effect attached_ring[PLAYER_ATTACHED_EFFECTS];
  int32_t attached_head = 0, attached_count = 0, attached_held = 0;
  timestamp zoom_air_timer;
  object_handle ignored_item = OBJECT_HANDLE_NONE;
  float aim_weight = -1.0f;
  player_meta_data meta;
  uint32_t message_district = 0;  // the district the last district message named
  // The special material effect of the sledgehammer upgrades: its id (-1 none) and its handles.
  int32_t special_effect = -1;
  int32_t special_effect_handles[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t special_body_effect = -1;
  timestamp radiation_timer;
  float radiation_level = 0.0f;
  int32_t radiation_sound = -1;
  timestamp parked_timer;
  vector3 parked_position;
  timestamp_percent backpack_fade_timer;  // set by the backpack code with its fade time
  player_trail_point trail[PLAYER_TRAIL_POINTS];
  int32_t trail_index = 0;
  timestamp trail_timer;

  player_damage_state player_damage;
  player_cover_state cover;           // characters/player_cover.h
  interaction_candidate interaction;  // the interaction slot (characters/player_interaction.h)
  timestamp prompt_timer;
};

// What the player code asks of the subsystems above the characters (weapons, camera and cheats).
// The game installs them; each default is the neutral answer. The activities and the HUD answer
// through their services tables.
struct player_hooks {
  // The equipped weapon's "Player_Move_Speed" (1.0 without a weapon).
  float (*weapon_move_speed)(const human* h);
  // The "MENU_SUPER_SPRINTING" cheat is on.
  bool (*super_sprint_cheat)();
  // The camera: its mode, pitch (radians) and forward row.
  int (*camera_mode)();
  float (*camera_pitch)();
  vector3 (*camera_forward)();
};
player_hooks& player_hooks_get();
void player_hooks_reset();

// The start the level start gives; the world's release forgets the local player.
void player_set_start(const vector3& position, const matrix33& orientation);
vector3 player_start_get();
// The facing of the player start the level chose (identity when it chose none).
matrix33 player_start_orientation_get();
void player_forget_local();
// Makes a player the local one (its handle becomes the world's local player); null forgets it.
void player_set_local(player* p);
player* local_player_get();
// The player of the handle (any player in play, not only the local one), null otherwise.
player* player_from_handle(object_handle handle);
player_meta_data* player_get_salvage_record();
// In single player "zvk_PC_DLC" when the table has it, else "zvk_PC".
const character_info* player_character_info_get();
// Multiplayer only (null otherwise).
const character_info* player_character_info_for_slot(int32_t game_data_handle);
// 2 after 2000 ms of lock-on, 1 after 500 ms, else 0.
int player_lock_state(const player* p);
// The HUD's foley cues of entering and leaving the comm range, looked up once at start-up after the
// audio library is up (-1 when the library does not know a name or does not run).
constexpr const char* PLAYER_FOLEY_COMM_RANGE_IN = "HUD_COMM_RANGE_IN";
constexpr const char* PLAYER_FOLEY_COMM_RANGE_OUT = "HUD_COMM_RANGE_OUT";
struct player_sound_ids {
  int32_t comm_range_in = -1;
  int32_t comm_range_out = -1;
};
// MINIMAL: the audio subsystem: the voice lines "mis_alert_green_zvc" and "mis_alert_green_tech"
// that a blocked mission start says are not looked up: the voice line tables are not read yet, and
// the blocked mission start says no line.
void player_load_sound_ids();
const player_sound_ids& player_sound_ids_get();

// The saved-game pair the world's save writes and reads: the local player's transform, and the
// settling of its current action.
bool player_save_transform(struct save_transform* out);
void player_settle_action();

// Metrics events 2 (first stream-in), 7 (kind 1 ammo box, 0 action node) and 31 (the jetpack's nine
// values); each answers the record's handle or -1.
int player_metrics_event_2(const player* p);
int player_metrics_event_7(const player* p, uint8_t kind);
int player_metrics_event_31(const uint32_t values4[6], const uint8_t values1[3]);
// Whether metrics event 2 was sent in this run (tests reset it).
bool& player_first_stream_in_sent();
