/*
 * Provides the table through which character code reaches NPC thinking, hearing, squads and
 * navigation. The defaults mostly ignore events and answer that nothing was found, while a few
 * navigation entries give permissive answers so that movement can go on without a planner. Callers
 * go through the accessor's reference, so a replaced entry is used from the next call on, and
 * reset restores the whole set. Many entries share one default function, so editing a default can
 * change several services at once.
 */
#include "characters/ai_services.h"

#include "base/hook_table.h"

namespace {

void no_pre_pass() {}
void no_plan_step(npc_ai_info*) {}
void no_init(npc_ai_info*, npc*) {}
bool no_squad(npc_ai_info*) { return false; }
void no_reaction(npc_ai_info*, npc*) {}
int not_alert(const npc_ai_info*) { return 0; }
// Callers must accept null here as the ordinary answer for having no target.
object* no_target(const npc_ai_info*) { return nullptr; }
void no_pass() {}
void nobody_told(int) {}
// Answers six different questions about an NPC, from idling to terrorizing, so by default none of
// those states holds, not even idle.
bool no_human(const human*) { return false; }
bool not_attack(const weapon_info*) { return false; }
void no_ai_damage(npc*, object*, float, const weapon_info*) {}
// Shared by hit reaction, burning, knock-back, forgetting a position, detour release and obstacle
// registration. Registering and unregistering are both empty, so the two stay balanced.
void tell_nobody(human*) {}
void nobody_hit(object*, human*) {}
void hear_nothing(human*, human*) {}
void no_npc_report(human*, object_handle) {}
void no_pain(npc*, human*, human*, const weapon_info*) {}
void no_disturbance(npc*, const vector3&, human*) {}
void no_notice(npc*, object*, float, uint32_t) {}
void no_footsteps(npc*, human*) {}
// Returns -1 rather than 0, so a caller must handle a negative attitude before using the value as
// an index.
int no_attitude(npc*, object*) { return -1; }
void no_gunfire(npc*, human*, const weapon_info*) {}
void no_position_heard(npc*, human*, const vector3&) {}
// Used for hearing a collapse, building stress or a placed charge, and also for set_danger_object,
// which therefore records nothing.
void no_object_heard(npc*, object*) {}
void no_vehicle_heard(npc*, object*, human*, const vector3&, bool) {}
void no_note(npc*, object*, int, float) {}
// Also fills awareness_reset and squad_replan, which take the same single NPC argument.
void no_replan(npc*) {}
object* no_squad_target(npc*) { return nullptr; }
bool no_reach(npc*, object*, float) { return false; }
bool no_ride(const npc*) { return false; }
// Reports failure and leaves the path state as the caller had it, so the state holds no new path
// after a false result.
bool no_plan(human*, const vector3&, const vector3&, int, int, human_path_state*) { return false; }
bool no_arc(human*) { return false; }
// Says yes for any two points without testing the ground between them. Together with no_plan this
// lets a caller that asks for a straight line first go ahead although no path can be planned.
bool reachable(const human*, const vector3&, const vector3&) { return true; }
// False means no detour, and the output point is not written.
bool no_detour(const human*, const path_waypoint&, vector3*) { return false; }
// The output cell stays unwritten, so it must be initialised by the caller or read only on
// success.
bool no_cell(const vector3&, const nav_cell_handle&, nav_cell_handle*) { return false; }
// Passes each path check; answering false here would report a failed check for every human that
// asks.
bool path_ok(human*) { return true; }
// Steering returns the goal unchanged: a goal of (3, 0, 5) comes back as (3, 0, 5), with no
// avoidance added. It returns by value, so the result does not depend on how long the argument
// lives.
vector3 keep_goal(human*, const vector3& goal, bool) { return goal; }
// The cell array is left as it was, so its earlier contents remain after the call.
void no_nav_cells(human*, int32_t*) {}

constexpr character_ai_services DEFAULTS{.ai_pre_pass = no_pre_pass,
                                         .ai_npc_check_replan = no_plan_step,
                                         .ai_npc_think = no_plan_step,
                                         .npc_ai_info_alloc = npc_ai_stand_in_alloc,
                                         .npc_ai_info_free = npc_ai_stand_in_free,
                                         .ai_npc_init = no_init,
                                         .ai_npc_stand_down = no_plan_step,
                                         .ai_npc_leave_squad = no_squad,
                                         .ai_npc_reset = no_plan_step,
                                         .ai_refresh_player_reaction = no_reaction,
                                         .ai_mark_reevaluate = no_plan_step,
                                         .ai_combat_alert = not_alert,
                                         .ai_squad_target_object = no_target,
                                         .nav_housekeeping = no_pass,
                                         .npcs_team_attitude_changed = nobody_told,
                                         .npc_idle = no_human,
                                         .npc_aims = no_human,
                                         .npc_cowering = no_human,
                                         .npc_is_escorted_by_player = no_human,
                                         .npc_in_melee_block_action = no_human,
                                         .npc_terrorizing = no_human,
                                         .projectile_attached = nobody_hit,
                                         .weapon_ammo_is_attack_type = not_attack,
                                         .npc_ai_on_damaged = no_ai_damage,
                                         .npc_ai_on_hit_reaction = tell_nobody,
                                         .npc_ai_hear_bump = hear_nothing,
                                         .npc_ai_mark_burning = tell_nobody,
                                         .npc_ai_knock_down = human_ai_stand_in_knock_down,
                                         .npc_ai_flinch = human_ai_stand_in_flinch,
                                         .npc_ai_knock_back = tell_nobody,
                                         .npc_thrown = no_npc_report,
                                         .ai_forget_position = tell_nobody,
                                         .hear_pain = no_pain,
                                         .hear_disturbance = no_disturbance,
                                         .notice_object = no_notice,
                                         .hear_footsteps = no_footsteps,
                                         .attitude_to = no_attitude,
                                         .hear_gunfire = no_gunfire,
                                         .hear_bullet_impact = no_position_heard,
                                         .hear_building_damage = no_position_heard,
                                         .hear_building_collapse = no_object_heard,
                                         .hear_building_stress = no_object_heard,
                                         .hear_vehicle_damage = no_vehicle_heard,
                                         .note_object = no_note,
                                         .set_danger_object = no_object_heard,
                                         .request_replan = no_replan,
                                         .hear_charge_placed = no_object_heard,
                                         .squad_target_object = no_squad_target,
                                         .target_mover_in_reach = no_reach,
                                         .awareness_reset = no_replan,
                                         .squad_replan = no_replan,
                                         .rides_with_player = no_ride,
                                         .nav_plan_path = no_plan,
                                         .nav_lay_arc_turn = no_arc,
                                         .nav_arc_steer_point = human_ai_stand_in_arc_steer_point,
                                         .nav_straight_reachable = reachable,
                                         .nav_detour_at = no_detour,
                                         .nav_detour_release = tell_nobody,
                                         .nav_find_cell = no_cell,
                                         .nav_path_check = path_ok,
                                         .nav_steer = keep_goal,
                                         .nav_cells_update = no_nav_cells,
                                         .nav_obstacle_register = tell_nobody,
                                         .nav_obstacle_unregister = tell_nobody};
// A mutable copy, so installs never alter DEFAULTS and a reset has an unchanged source to copy
// from.
character_ai_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_ai_services, g_services, DEFAULTS);

character_ai_services& character_ai_services_get() { return g_services; }
// Swaps the free function along with the rest, so AI info obtained from an installed allocator
// should be released before the reset.
void character_ai_services_reset() { g_services = DEFAULTS; }
