/*
 * Gives scripts control of the running mission, the clock and spawn levels, the player's state,
 * single NPCs and squads, and the satellite view. Many mission handlers do nothing outside a
 * mission, and several only set a flag in mission_requests or raise a script event, leaving the
 * work to the code that takes these up. Others act at once on objects, which they resolve from
 * handles and skip when that fails. ROWS binds the handlers to their script names, and the
 * registration at the end hands them to the action list.
 */
#include "script/actions/mission_actions.h"

#include <cstdint>

#include "ai/civilian/action_node_actions.h"
#include "ai/population/ambient_spawn_info.h"
#include "app/calendar.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "camera/camera_satellite.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_damage.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "effects/effect_sound_hooks.h"
#include "render/assets/time_of_day.h"
#include "script/actions/action_conventions.h"
#include "script/activity_services.h"
#include "script/script_atoms.h"
#include "script/script_events.h"
#include "script/script_nodes.h"
#include "vehicles/interaction/leaving.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/level/impact_effects.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/materials.h"
#include "world/object_hierarchy.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// Levels run from 0, so there are four of each kind.
constexpr int DENSITY_LEVEL_MAX = 3;
constexpr uint32_t EXIT_FORCE_TELEPORT = 0x1;
// The phantom bullet: the weapon whose effects it borrows, the death it plays, and the ragdoll it
// throws the body into (seconds at least, below which speed it settles).
constexpr const char* PHANTOM_BULLET_WEAPON = "gauss_rifle";
constexpr int PHANTOM_BULLET_DEATH_ACTION = 853;
constexpr float PHANTOM_BULLET_RAGDOLL_SECONDS = 10.0f;
constexpr float PHANTOM_BULLET_RAGDOLL_SPEED = 0.1f;

// ---- the mission and the player ----

// The running mission's row kind; plain while none runs.
uint16_t mission_kind() {
  // The row is null while no mission runs, so callers can compare the kind without a test of their
  // own.
  const mission_record* row = mission_current();
  return row ? row->kind : static_cast<uint16_t>(MISSION_KIND_PLAIN);
}
// The record's pointer carries the text: the failure's reason (its first word is 0), or the user
// event's name.
void raise_with_text(script_event_record record, const char* text) {
  // Only the pointer is stored, so the text must stay valid for as long as the event is being
  // read. The record is a by-value copy, and the caller's own stays as it was.
  record.pointer = text;
  script_raise_event(record);
}

// ---- mission end and save ----

void mission_terminate(script_node* const*) {
  if (!action_in_mission()) return;
  // Both are requests: nothing is torn down inside this call, and no success or failure event is
  // raised here.
  mission_requests().end = true;
  mission_requests().cleanup = true;
}

void mission_success(script_node* const*) {
  player* p = action_player();
  // A dead player cannot succeed, so a script reaching this action after the player's death raises
  // nothing.
  if (action_in_mission() && p && !p->is_dead()) script_raise_event(script_event_of(SCRIPT_EVENT_MISSION_SUCCESS));
}

void mission_failure(script_node* const*) {
  // The null text means a failure without a stated reason.
  if (action_in_mission()) raise_with_text(script_event_of(SCRIPT_EVENT_MISSION_FAILURE, 0), nullptr);
}

void mission_set_failed(script_node* const* args) {
  // Raises the same event as mission_failure and differs only in the reason it carries.
  if (action_in_mission()) raise_with_text(script_event_of(SCRIPT_EVENT_MISSION_FAILURE, 0), action_string(args, 0));
}

void mission_save_checkpoint(script_node* const*) {
  // A flag, not a count: repeated calls before it is taken up ask for a single save.
  if (action_in_mission()) mission_requests().checkpoint_save = true;
}

// Kept as a handle, so this call does not need the object to be loaded. A later call replaces the
// earlier choice.
void mission_end_warp(script_node* const* args) { mission_end_warp_object = action_handle(args, 0); }

// The mission flow starts the korrid's draft mode on this request; the console's
// "mission_draft_mode" sets the same request (korrid_draft_mode_start).
void mission_draft_mode(script_node* const*) {
  if (action_in_mission()) mission_requests().draft_mode = true;
}

// A vehicle switch mission keeps the squad that drives a vehicle rather than the vehicle.
uint32_t squad_in_place_of_vehicle(uint32_t handle) {
  // A vehicle without a squad, or a handle that is no vehicle's, comes back unchanged.
  const object_squad* s = squad_find_by_vehicle(handle);
  return s ? s->handle : handle;
}

void mission_set_unique_data(script_node* const* args) {
  if (!action_in_mission()) return;
  mission_unique_data_state& data = mission_unique_data();
  // Positions 0 to 2 are the objects and 3 and 4 the numbers, in the order of the row's signature
  // {O, O, O, N, N}.
  for (int i = 0; i < 3; ++i) data.handles[i] = action_handle(args, i);
  data.numbers[0] = action_number(args, 3);
  data.numbers[1] = action_number(args, 4);
  // Only the second and third handles may name vehicles to be replaced by their squads; the first
  // is kept as given. In missions of other kinds all three stay as the script passed them.
  if (mission_kind() == MISSION_KIND_VEHICLE_SWITCH) {
    data.handles[1] = squad_in_place_of_vehicle(data.handles[1]);
    data.handles[2] = squad_in_place_of_vehicle(data.handles[2]);
  }
  // Set last, once handles and numbers are complete and the squads have been put in.
  data.set = true;
}

void mission_clear_unique_data(script_node* const*) {
  if (!action_in_mission()) return;
  mission_unique_data_clear();
  // satellite_camera_stop asks for the stop and the disconnect screen while the view runs.
  if (mission_kind() == MISSION_KIND_SATELLITE) satellite_camera_stop();
}

// Has no mission test, so user events can also be raised in free play.
void post_event(script_node* const* args) {
  raise_with_text(script_event_of(SCRIPT_EVENT_USER), action_string(args, 0));
}

// ---- mission rules ----

bool density_levels(script_node* const* args, int* alert, int* density) {
  *alert = action_integer(args, 0);
  *density = action_integer(args, 1);
  // Both outputs are written before the test, so callers use them only after true. One bad level
  // refuses the pair: (3, 0) passes, (4, 0) and (-1, 2) do not.
  return *alert >= 0 && *alert <= DENSITY_LEVEL_MAX && *density >= 0 && *density <= DENSITY_LEVEL_MAX;
}

void mission_lock_ped_level(script_node* const* args) {
  int alert = 0, density = 0;
  if (action_in_mission() && density_levels(args, &alert, &density)) ambient_spawn_lock_peds(alert, density);
}

void mission_lock_veh_level(script_node* const* args) {
  int alert = 0, density = 0;
  // Pedestrians and traffic are locked separately; a script that wants both fixed has to call both
  // actions.
  if (action_in_mission() && density_levels(args, &alert, &density)) ambient_spawn_lock_vehicles(alert, density);
}

void enable_mission_critical_area(script_node* const* args) {
  // The object is passed as a handle and the radius as the script gave it; neither is checked
  // here.
  script_activity_services_get().critical_area_enable(action_handle(args, 0), action_number(args, 1));
}

void disable_mission_critical_area(script_node* const*) { script_activity_services_get().critical_area_clear(); }

// The sky follows the new time at once.
void set_time_of_day(script_node* const* args) {
  const int32_t hours = action_integer(args, 0), minutes = action_integer(args, 1);
  // An impossible time is refused whole, not wrapped: 23:59 is the latest accepted, and 24:00
  // leaves the clock alone.
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return;
  clock_set_time(hours, minutes);
  // A pass of zero seconds adds no time; it is made only to bring the sky in line with the clock
  // just set, so it has to follow clock_set_time.
  time_of_day_pass(0.0f);
}

// A switch, not a count: one call with false undoes several pauses.
void pause_time_of_day(script_node* const* args) { clock_pause_switch = action_flag(args, 0) ? 1 : 0; }

// A never-die state that other code set is never cleared here.
void player_set_mission_never_die(script_node* const* args) {
  player* p = action_player();
  if (!action_in_mission() || !p) return;
  // Taken by reference, so the changes below reach the player's own flags.
  uint32_t& flags = p->player_damage.flags[0];
  if (action_flag(args, 0)) {
    // The second bit records that the script set the first. If other code already made the player
    // undying, neither bit is touched, and a later call with false finds no script mark and leaves
    // that state standing.
    if (!(flags & PLAYER_F0_CANNOT_DIE)) flags |= PLAYER_F0_CANNOT_DIE | PLAYER_F0_CANNOT_DIE_BY_SCRIPT;
  } else if (flags & PLAYER_F0_CANNOT_DIE_BY_SCRIPT) {
    // The two bits go together; a script mark left behind would let a later call clear a state set
    // by other code.
    flags &= ~(PLAYER_F0_CANNOT_DIE | PLAYER_F0_CANNOT_DIE_BY_SCRIPT);
  }
}

// The second flag was never used.
void player_exit_vehicle(script_node* const* args) {
  player* p = action_player();
  // A player on foot has nothing to leave.
  if (!p || p->vehicle_handle == OBJECT_HANDLE_NONE) return;
  // Needs to be a named variable, because human_exit_vehicle takes the flags by address.
  const uint32_t flags = action_flag(args, 0) ? EXIT_FORCE_TELEPORT : 0;
  human_exit_vehicle(&flags, p);
}

// Disabled now, or until the mission ends (not asked for outside a mission); what the node spawned
// stays.
void disable_spawn_node(script_node* const* args) {
  const bool until_mission_end = action_flag(args, 1);
  if (until_mission_end && !action_in_mission()) return;
  // An object that is no spawn node gives null and is skipped. The two ways of disabling use
  // separate bits, so asking for one does not clear the other.
  if (spawn_node_common* node = spawn_node_common_of(action_object(args, 0)))
    node->flags |= until_mission_end ? SPAWN_NODE_DISABLED_MISSION : SPAWN_NODE_DISABLED;
}

// The hostage squad's leader goes free and the squad defends the player where the player stands;
// the orders it had before are freed.
void release_mission_hostage(script_node* const* args) {
  player* p = action_player();
  // Player, node and squad are resolved in turn; if one is missing, the call ends before anything
  // is changed.
  object_squad_spawn_node* node = p ? squad_spawn_node_from_handle(action_handle(args, 0)) : nullptr;
  object_squad* squad = node ? squad_from_handle(node->squad) : nullptr;
  if (!squad) return;
  // The leader may not resolve; the squad is still released and given its orders.
  if (npc* leader = npc_from_handle(squad_get_leader(squad))) leader->npc_flags[2] |= NPC_F2_SQUAD_RELEASED;
  squad->human_flags[0] &= ~HUMAN_F0_HOSTAGE;
  orders_info info;
  // Has to come before the fields are filled in, so that those not named below hold their initial
  // values.
  orders_info_init(&info);
  info.kind = ORDERS_KIND_DEFEND;
  info.team = p->team;
  // The position is the one the player has at this moment, while the target is the player's
  // handle.
  info.position = p->position;
  info.target = p->handle;
  // Read before the new orders are assigned, since afterwards the squad would report the new id.
  const int32_t before = squad_get_orders_id(squad);
  const int32_t defend = orders_create(info);
  // No orders could be made: the squad keeps those it had, and they are not freed.
  if (defend == -1) return;
  squad_set_default_orders(squad, defend);
  // Freed only after the squad has been switched over, so it does not point at freed orders. The
  // comparison keeps the new orders alive if both ids are the same.
  if (before != defend) orders_free_by_id(before);
}

void party_time_rock_remove(script_node* const* args) {
  object* o = action_object(args, 0);
  // Type and subtype must both match, so a script that names some other object destroys nothing.
  if (o && o->type == OBJECT_TYPE_MOVER && o->subtype == OBJECT_SUBTYPE_BUILDING_MOVER)
    object_destroy(o, &world_main(), false);
}

// The gauss rifle's sound at the source, its impact on the victim and its streak between them.
void phantom_bullet_effects(const weapon_info* row, npc* victim, const vector3& from, const vector3& eye,
                            const vector3& direction) {
  // A negative sound index means the weapon row has no sound to play.
  if (row->fire_sound >= 0) effect_sound_hooks_get().play_at_object(row->fire_sound, OBJECT_HANDLE_NONE, from, 1.0f);
  uint8_t surface = MATERIAL_NONE, effect = MATERIAL_NONE;
  weapon_fire_services_get().character_materials(victim, &surface, &effect);
  // The direction is reversed so that the impact faces back along the shot. The surface material
  // is preferred, and the effect material is used only when the character has no surface.
  object_play_impact_effect(victim, eye, direction * -1.0f, surface != MATERIAL_NONE ? surface : effect, -1, -1.0f,
                            row->bullet_group);
  // The streak runs from the source to the eye point, the same two ends that gave the shot's
  // direction.
  weapon_row_tracer_draw(row, from, eye, OBJECT_HANDLE_NONE);
}

// A shot nobody fired kills the NPC from the source object's position (the origin when it is not
// loaded) through its eyes.
void npc_kill_with_phantom_bullet(script_node* const* args) {
  npc* victim = npc_from_handle(action_handle(args, 0));
  if (!victim) return;
  const object* source = action_object(args, 1);
  const vector3 from = source ? source->position : vector3{};
  vector3 eye;
  // The eye point is needed before the direction, and both go into finding the body part that was
  // hit.
  human_get_eye_point(victim, &eye);
  const vector3 direction = vector3_normalized_safe(eye - from);
  // Recorded before the damage is applied, so that whatever reads the last hit part during the
  // death finds the one from this shot.
  victim->damage_records.last_body_part = human_get_aim_bone_transform(victim, eye, direction, nullptr, 0.0f, nullptr);
  // Cleared before the damage, as the protection could otherwise keep the victim from dying.
  victim->human_flags[0] &= ~HUMAN_F0_PROTECTED;
  human_apply_damage(victim, nullptr, -1.0f, HUMAN_HIT_BULLET, nullptr, nullptr, true, false);
  // The row supplies only the effects: without it the NPC still dies, but with no sound, impact or
  // streak from here.
  if (const weapon_info* row = weapon_info_find(PHANTOM_BULLET_WEAPON))
    phantom_bullet_effects(row, victim, from, eye, direction);
  if (anim_controller* c = human_anim_controller(victim))
    anim_play_action(c, PHANTOM_BULLET_DEATH_ACTION, HUMAN_GROUP_DEATH, HUMAN_DEATH_PLAY_FLAGS, 1.0f, 1.0f);
  // Asked for after the death animation has been started, and also for a victim without an
  // animation controller.
  human_request_ragdoll(victim, PHANTOM_BULLET_RAGDOLL_SECONDS, PHANTOM_BULLET_RAGDOLL_SPEED, false);
}

void force_npc_use_action_node_action(script_node* const* args) {
  // Both go on as handles; nothing is resolved or checked here.
  force_npc_use_action_node(action_handle(args, 0), action_handle(args, 1));
}

// ---- the satellite camera ----

void satellite_camera_start_action(script_node* const*) { satellite_camera_start(); }
// Shares its function with mission_clear_unique_data, so both leave the view through the
// disconnect screen.
void satellite_camera_stop_action(script_node* const*) { satellite_camera_stop(); }
void satellite_camera_show_disconnect_screen_action(script_node* const*) { satellite_camera_show_disconnect_screen(); }
void satellite_camera_set_target_action(script_node* const* args) {
  satellite_camera_set_target(action_handle(args, 0));
}
// The limits are applied by the camera: 50 is kept, while 0 or 200 gives 141.42136.
void satellite_camera_max_range(script_node* const* args) { satellite_camera_set_range(action_number(args, 0)); }
void satellite_set_weapon_source_action(script_node* const* args) {
  satellite_set_weapon_source(action_handle(args, 0));
}
void satellite_temp_message(script_node* const* args) {
  // The time is in whole milliseconds, so three seconds is written as 3000.
  satellite_camera_set_temp_message(action_string(args, 0), action_integer(args, 1));
}

// ---- the rows ----

using namespace script_signature_codes;
constexpr const char* MISSIONS = "Missions";
constexpr const char* GENERAL = "General";

// The argument count, the codes and the positions read by the handler must agree. A slot stays in
// the signature even if its handler ignores it, as with player_exit_vehicle's second flag, so that
// scripts passing two arguments still match.
const action_row ROWS[] = {
    {"mission_terminate", mission_terminate, 0, {}, MISSIONS, "[ mission_terminate ]\nEnds the mission."},
    {"mission_success",
     mission_success,
     0,
     {},
     MISSIONS,
     "[ mission_success ]\nThe mission succeeded (while the player lives)."},
    {"mission_failure", mission_failure, 0, {}, MISSIONS, "[ mission_failure ]\nThe mission failed (deprecated)."},
    {"mission_set_failed",
     mission_set_failed,
     1,
     {S},
     MISSIONS,
     "[ mission_set_failed ]\nThe mission failed for the reason.\nSTRING:\tthe explanation"},
    {"mission_save_checkpoint",
     mission_save_checkpoint,
     0,
     {},
     MISSIONS,
     "[ mission_save_checkpoint ]\nSaves the game as a checkpoint of the mission."},
    {"mission_end_warp",
     mission_end_warp,
     1,
     {O},
     MISSIONS,
     "[ mission_end_warp ]\nThe player is moved to the object when the mission ends.\nOBJECT:\tthe object"},
    {"mission_draft_mode",
     mission_draft_mode,
     0,
     {},
     MISSIONS,
     "[ mission_draft_mode ]\nThe korrid convert civilians continuously until the mission ends."},
    {"mission_set_unique_data",
     mission_set_unique_data,
     5,
     {O, O, O, N, N},
     MISSIONS,
     "[ mission_set_unique_data ]\nKeeps three objects and two numbers for the mission's own code.\nOBJECT:\tthe "
     "first\nOBJECT:\tthe second\nOBJECT:\tthe third\nNUMBER:\tthe first number\nNUMBER:\tthe second number"},
    {"mission_clear_unique_data",
     mission_clear_unique_data,
     0,
     {},
     MISSIONS,
     "[ mission_clear_unique_data ]\nForgets the mission's unique data."},
    {"post_event",
     post_event,
     1,
     {S},
     GENERAL,
     "[ post_event ]\nRaises the user event of the name.\nSTRING:\tthe event name"},
    {"mission_lock_ped_level",
     mission_lock_ped_level,
     2,
     {N, N},
     MISSIONS,
     "[ mission_lock_ped_level ]\nThe pedestrians' numbers are those of the levels.\nNUMBER:\tthe alert level "
     "(0..3)\nNUMBER:\tthe density level (0..3)"},
    {"mission_lock_veh_level",
     mission_lock_veh_level,
     2,
     {N, N},
     MISSIONS,
     "[ mission_lock_veh_level ]\nThe traffic's numbers are those of the levels.\nNUMBER:\tthe alert level "
     "(0..3)\nNUMBER:\tthe density level (0..3)"},
    {"enable_mission_critical_area",
     enable_mission_critical_area,
     2,
     {O, N},
     MISSIONS,
     "[ enable_mission_critical_area ]\nThe mission fails when the player stays away from the object.\nOBJECT:\tthe "
     "centre\nNUMBER:\tthe radius"},
    {"disable_mission_critical_area",
     disable_mission_critical_area,
     0,
     {},
     MISSIONS,
     "[ disable_mission_critical_area ]\nThe critical area goes."},
    {"set_time_of_day",
     set_time_of_day,
     2,
     {N, N},
     MISSIONS,
     "[ set_time_of_day ]\nSets the clock.\nNUMBER:\tthe hours (0..23)\nNUMBER:\tthe minutes (0..59)"},
    {"pause_time_of_day",
     pause_time_of_day,
     1,
     {F},
     MISSIONS,
     "[ pause_time_of_day ]\nStops or runs the clock.\nFLAG:\tstopped"},
    {"player_set_mission_never_die",
     player_set_mission_never_die,
     1,
     {F},
     MISSIONS,
     "[ player_set_mission_never_die ]\nThe player cannot die while set.\nFLAG:\tnever die"},
    {"player_exit_vehicle",
     player_exit_vehicle,
     2,
     {F, F},
     MISSIONS,
     "[ player_exit_vehicle ]\nThe player leaves the vehicle.\nFLAG:\tteleported out\nFLAG:\tunused"},
    {"disable_spawn_node",
     disable_spawn_node,
     2,
     {O, F},
     MISSIONS,
     "[ disable_spawn_node ]\nThe spawn node spawns nothing more.\nOBJECT:\tthe spawn node\nFLAG:\tenabled again "
     "when the mission ends"},
    {"release_mission_hostage",
     release_mission_hostage,
     1,
     {O},
     MISSIONS,
     "[ release_mission_hostage ]\nThe node's hostage squad goes free and defends the player.\nOBJECT:\tthe squad "
     "spawn node"},
    {"party_time_rock_remove",
     party_time_rock_remove,
     1,
     {O},
     MISSIONS,
     "[ party_time_rock_remove ]\nDestroys the building for good.\nOBJECT:\tthe building"},
    {"npc_kill_with_phantom_bullet",
     npc_kill_with_phantom_bullet,
     2,
     {O, O},
     MISSIONS,
     "[ npc_kill_with_phantom_bullet ]\nKills the character with a shot from the source.\nOBJECT:\tthe "
     "character\nOBJECT:\tthe bullet's source"},
    {"force_npc_use_action_node",
     force_npc_use_action_node_action,
     2,
     {O, O},
     MISSIONS,
     "[ force_npc_use_action_node ]\nSends the character to the action node.\nOBJECT:\tthe character\nOBJECT:\tthe "
     "action node"},
    {"satellite_camera_start",
     satellite_camera_start_action,
     0,
     {},
     MISSIONS,
     "[ satellite_camera_start ]\nSwitches to the satellite view."},
    {"satellite_camera_stop",
     satellite_camera_stop_action,
     0,
     {},
     MISSIONS,
     "[ satellite_camera_stop ]\nLeaves the satellite view through its disconnect screen."},
    {"satellite_camera_show_disconnect_screen",
     satellite_camera_show_disconnect_screen_action,
     0,
     {},
     MISSIONS,
     "[ satellite_camera_show_disconnect_screen ]\nShows the satellite view's disconnect screen."},
    {"satellite_camera_set_target",
     satellite_camera_set_target_action,
     1,
     {O},
     MISSIONS,
     "[ satellite_camera_set_target ]\nThe satellite view seeks the object.\nOBJECT:\tthe target"},
    {"satellite_camera_max_range",
     satellite_camera_max_range,
     1,
     {N},
     MISSIONS,
     "[ satellite_camera_max_range ]\nThe satellite view's range (141.42136 unless above 0 and below it).\n"
     "NUMBER:\tthe range in metres"},
    {"satellite_set_weapon_source",
     satellite_set_weapon_source_action,
     1,
     {O},
     MISSIONS,
     "[ satellite_set_weapon_source ]\nThe satellite weapon fires from the object.\nOBJECT:\tthe source"},
    {"satellite_temp_message",
     satellite_temp_message,
     2,
     {S, N},
     MISSIONS,
     "[ satellite_temp_message ]\nShows a message on the satellite view for a while.\nSTRING:\tthe text\n"
     "NUMBER:\tthe time in milliseconds"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Has the length of ROWS, as the registration below passes one count for both arrays.
script_action_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_mission_actions() { return action_rows_register(ROWS, g_descriptors, ROW_COUNT); }
