#pragma once
// The non-player character: the concrete human class "npc" (object type 0, subtype 2) with its
// pool of 100 records, its creation properties, its overrides of the human's operations, the
// off-screen bookkeeping and the squad-release marks. The think pass that drives every non-player
// character, the clearing away of dead bodies, the aim drift and the death handling are
// characters/npc_update.h's.
//
// What it asks of the AI, the map, the weapons and the multiplayer layer above it is the hook table
// npc_services, which the game installs.

#include <cstdint>

#include "base/timestamp.h"
#include "characters/human.h"

struct npc_ai_info;

constexpr int NPC_POOL_SIZE = HUMAN_NPC_POOL;
constexpr int NPC_VISIBILITY_LIST_MAX = 100;
constexpr int NPC_VISIBILITY_CHECKS_PER_FRAME = 4;
constexpr int NPC_BODIES_KEPT = 7;  // more candidate bodies than this and one goes each frame
constexpr int NPC_BODY_FADE_MS = 1000;
constexpr int NPC_STREAM_IN_FADE_MS = 1000;
constexpr int NPC_RELEASE_WAIT_MS = 20000;
constexpr int NPC_RELEASE_LONG_MS = 30000;

// Word 0 of npc_flags.
constexpr uint32_t NPC_F0_THOUGHT_DISABLED = 0x4;  // hears and reacts to nothing
constexpr uint32_t NPC_F0_TEAM_FROM_TABLE = 0x100;
constexpr uint32_t NPC_F0_RETURN_FIRE = 0x4000000;
// Word 1.
constexpr uint32_t NPC_F1_DIES_AT_ONCE = 0x4;  // unless NPC_F1_DIES_NORMALLY: any hit of kinds 1, 2, 3, 5 kills
constexpr uint32_t NPC_F1_DIES_NORMALLY = 0x8;
// The two control flags of `npc::script_control`.
constexpr uint8_t NPC_SCRIPT_CONTROL = 0x1;
constexpr uint8_t NPC_SCRIPT_CONTROL_SECOND = 0x2;
constexpr uint32_t NPC_F1_NEVER_RELEASED = 0x2000;
constexpr uint32_t NPC_F1_KILL_PENDING = 0x2000000;
constexpr uint32_t NPC_F1_RELEASE_RAGDOLL = 0x8000;  // a dead body gives its ragdoll back and keeps its pose
// Word 2.
// Bits of npc::vehicle_flags that the driving rules read (the vehicle actions keep the others).
constexpr uint32_t NPC_VF_ASSIGNED_TARGET = 1u << 9;          // chases the target it was given
constexpr uint32_t NPC_VF_SPARES_PLAYER_VEHICLES = 1u << 14;  // a tank driver picks no car the player drives
constexpr uint32_t NPC_F2_MAP_ICON = 0x4;
constexpr uint32_t NPC_F2_SKIP_FADE_IN = 0x100;
constexpr uint32_t NPC_F2_REMOVAL_STARTED = 0x800;
constexpr uint32_t NPC_F2_SQUAD_RELEASED = 0x4000;
constexpr uint32_t NPC_F2_RELEASE_KIND_A = 0x8000;
constexpr uint32_t NPC_F2_RELEASE_KIND_B = 0x10000;

// Human flag bits the non-player character uses.
constexpr uint32_t HUMAN_STATE_CLEARED_AT_CREATION = 0x1 | 0x200 | 0x400;
// The object flag of bodies that may be cleared away after death.
constexpr uint8_t NPC_CLEAN_UP_FLAG = OBJECT_A_NOT_IN_ZONE_STATE;

// The aim drift: a wobble that swings from side to side and an error that follows a target error.
struct npc_aim_drift {
  float target_error = 0.0f;   // degrees
  float current_error = 0.0f;  // degrees
  timestamp_percent acquire_timer;
  timestamp_percent direction_timer;
  float new_horizontal = 1.0f;
  float new_vertical = 0.0f;
  float old_horizontal = -1.0f;
  float old_vertical = 0.0f;
  float blended_horizontal = 0.0f;
  float blended_vertical = 0.0f;
};
void npc_aim_drift_reset(npc_aim_drift* drift);

// A weapon's aim drift profile (the weapon table's entry from "aim_drift.xtbl"); Kneeling and
// ReturnFire are stored as factors (the table's percentages over 100).
struct npc_aim_drift_profile {
  float acquire_time_ms = 0.0f;
  float acquire_penalty = 0.0f;
  int32_t direction_min_ms = 0;
  int32_t direction_max_ms = 0;
  float error_min_degrees = 0.0f;
  float error_max_degrees = 0.0f;
  float error_max_vert_meters = 0.0f;
  float pos_vert_scale = 1.0f;
  float neg_vert_scale = 1.0f;
  float grow_rate = 0.0f;
  float decay_rate = 0.0f;
  float penalty_offscreen = 0.0f;
  float penalty_player = 0.0f;
  float penalty_player_in_cover = 0.0f;
  float penalty_my_speed = 0.0f;
  float penalty_target_speed = 0.0f;
  float bonus_kneeling = 1.0f;
  float bonus_return_fire = 1.0f;
};

// What the weapon in use tells the aim drift.
struct npc_weapon_aim {
  const npc_aim_drift_profile* profile = nullptr;  // null: no firearm or no profile
  bool reloading = false;
  bool turret = false;  // the weapon belongs to a turret
};

// The move-to order that scripts and activities give (target object and flags), with the two
// order-active flags the goals test; the move actions read it and clear the flag they fulfil.
constexpr uint32_t NPC_ORDER_RUN = 0x1;      // else walk
constexpr uint32_t NPC_ORDER_FIRE = 0x2;     // fire at the current target while moving
constexpr uint32_t NPC_ORDER_BY_ROAD = 0x8;  // drive along the road network
struct npc_move_order {
  object_handle target = OBJECT_HANDLE_NONE;
  uint32_t flags = 0;
  bool walking_active = false;
  bool driving_active = false;
};

// The stuck checks' record (ai/stuck_checks.h): its move flags, the short check's last sample and
// the long check's moving time and start point.
constexpr uint32_t NPC_MOVE_STUCK = 0x40000;          // bit 18: set by the short check
constexpr uint32_t NPC_MOVE_STUCK_STOPPED = 0x80000;  // bit 19: the short check stopped it
constexpr uint32_t NPC_MOVE_KEEP_LONG = 0x100000;     // bit 20: keeps the long check running
constexpr uint32_t NPC_MOVE_STUCK_LONG = 0x200000;    // bit 21: set by the long check
struct npc_stuck_state {
  uint32_t move_flags = 0;
  timestamp short_timer;
  vector3 short_position{0.0f, 0.0f, 0.0f};
  int32_t long_accumulated_ms = 0;
  timestamp long_timer;
  vector3 long_position{0.0f, 0.0f, 0.0f};
};

class npc : public human {
 public:
  npc();

  const char* get_class_name() override { return "npc"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void on_destroy() override;
  void release() override;
  bool is_off_screen() override;
  bool set_team(int new_team) override;
  bool is_alert() override;

  uint32_t npc_flags[3] = {};
  uint32_t vehicle_flags = 0;  // how the character uses vehicles (ai/vehicle_actions/vehicle_catalogue.h)
  uint32_t reserved = 0;
  int32_t priority = 0;
  int32_t load_out = -1;  // the squad loadout of the creation properties, until it is given
  object_handle release_source = OBJECT_HANDLE_NONE;
  object_handle manager = OBJECT_HANDLE_NONE;
  object_handle creator = OBJECT_HANDLE_NONE;
  timestamp offscreen_since;
  timestamp release_timer;
  npc_aim_drift aim_drift;
  npc_ai_info* ai_info = nullptr;
  npc_move_order move_order;
  npc_stuck_state stuck;
  // A mission script (or a scene) drives the character itself: while either control flag is set the
  // AI leaves it alone and only its own update runs.
  uint8_t script_control = 0;
  // Set by a despawn request (at most 20000 ms ahead); long past it the npc may vanish anywhere.
  timestamp despawn_deadline;
  // missing: the animation sets' mood variants; the mood (-1 none, 0 to 11) and the override set
  // (-1 to 11) of the animation state are only recorded for the behaviours that read them.
  int32_t anim_mood = -1;
  int32_t anim_override = -1;
};

// ---- the pool (every operation under its critical section) ----
// The first free record, now in use and constructed; null when all 100 are in use.
npc* npc_pool_alloc();
// Gives a record back (the release callback first); a record already free is left alone.
void npc_release(npc* record);
// The used record after `record` (the first with null); null at the end.
npc* npc_pool_next(npc* record);
int npc_pool_used();
// Called with each record given back, before it is free again (null: none).
void npc_pool_set_release_callback(void (*callback)(npc* record));
// Puts the pool in place of the world's generic one for "npc".
bool npc_class_install();
// The non-player character of the handle, null otherwise.
npc* npc_from_handle(object_handle handle);

// Up to four entries of the visibility list a frame (a step of the think pass,
// characters/npc_update.h).
void npc_check_offscreen();

// ---- other operations ----
// Once per character: the removal fade-out; the locomotion pass destroys it when the fade ends.
void npc_start_removal(npc* n, int fade_ms);
void npc_mark_squad_released(npc* n, int kind, object_handle releasing);
bool npc_release_wait_over(const npc* n);
bool npc_release_long_over(const npc* n);
bool npc_squad_target_is_player(const npc* n);
// 0 "Low", 1 "Medium", 2 "High", 3 "Withdraw", 4 "Retreat" in any case; -1 for other text.
int despawn_type_from_name(const char* text);
// Destroys every non-player character (world unload).
void npcs_destroy_all();

// The visibility list: handles of the streamed-in characters (entered and left as they stream).
void npc_visibility_add(object_handle handle);
void npc_visibility_remove(object_handle handle);
int npc_visibility_count();
object_handle npc_visibility_at(int index);
void npc_visibility_clear();

// Walks the world's non-player characters in list order; the callback may destroy the one it is
// given (destruction is deferred to the world's pending pass).
void npcs_for_each(void (*visit)(npc* n, void* user), void* user);

// What the non-player characters ask of the code that sits beside or above them (the player's
// squads, the stimulus queue, the weapons); the AI, the map, the network layer and the world state
// answer through their services tables.
struct npc_services {
  // Whether the character belongs to a squad a player owns.
  bool (*npc_in_player_squad)(const npc* n);
  // The stimulus pass (the characters' own queue of sound stimuli; nothing by default).
  void (*stimulus_pass)();
  // The weapon in use as the aim drift sees it.
  npc_weapon_aim (*weapon_aim)(const npc* n);
};
npc_services& npc_services_get();
void npc_services_reset();
