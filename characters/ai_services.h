#pragma once
// Every question the characters ask of the AI: the planner and its records, the awareness that
// hears the stimuli, the squads, and the navigation mesh a path follows. The game installs the AI's
// answers in one place; the defaults are the answers of characters without a mind (nobody plans,
// hears or reacts, every path is straight), except where the characters keep a stand-in of their
// own (declared at the end).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct human_path_state;
struct nav_cell_handle;
struct npc_ai_info;
struct path_waypoint;
struct weapon_info;

struct character_ai_services {
  // ---- the planner ----
  // The planner's pre-pass, per-character calls and records (the AI's; by default they do nothing,
  // and records come from a pool of tokens, one per character, null when none is free).
  void (*ai_pre_pass)();
  void (*ai_npc_check_replan)(npc_ai_info* info);
  void (*ai_npc_think)(npc_ai_info* info);
  npc_ai_info* (*npc_ai_info_alloc)();
  void (*npc_ai_info_free)(npc_ai_info* info);
  void (*ai_npc_init)(npc_ai_info* info, npc* n);
  void (*ai_npc_stand_down)(npc_ai_info* info);
  bool (*ai_npc_leave_squad)(npc_ai_info* info);
  // Resets awareness and planner and releases the claims.
  void (*ai_npc_reset)(npc_ai_info* info);
  void (*ai_refresh_player_reaction)(npc_ai_info* info, npc* n);
  // Marks the awareness for re-evaluation (flag byte 0x6 unless 0x2 is set).
  void (*ai_mark_reevaluate)(npc_ai_info* info);
  // The combat alert value (0: not alert).
  int (*ai_combat_alert)(const npc_ai_info* info);
  // The object the character's squad targets, null for none.
  object* (*ai_squad_target_object)(const npc_ai_info* info);
  // Navigation's two passes over all non-player characters.
  void (*nav_housekeeping)();
  // Tells the non-player characters that a team's attitudes changed.
  void (*npcs_team_attitude_changed)(int team);
  // ---- a character's state as the AI sees it ----
  // Whether the non-player character is idle for the AI (no action needs its body).
  bool (*npc_idle)(const human* h);
  // A non-player character's awareness is in its aiming state (3) or its aiming bit is set.
  bool (*npc_aims)(const human* h);
  // Whether a non-player character cowers (none does by default).
  bool (*npc_cowering)(const human* h);
  // Whether a non-player character's squad is led by the local player, and whether it is in its
  // melee block or terrorize action (none is by default).
  bool (*npc_is_escorted_by_player)(const human* h);
  bool (*npc_in_melee_block_action)(const human* h);
  bool (*npc_terrorizing)(const human* h);
  // A projectile has stuck to the human (nobody takes note by default).
  void (*projectile_attached)(object* projectile, human* h);
  // Whether a weapon's ammunition type counts as an attack (no by default).
  bool (*weapon_ammo_is_attack_type)(const weapon_info* weapon);
  // ---- what happens to a character ----
  // The AI is told of damage, hit reactions, bumps, burning, a throw leaving the hand and a position it should forget
  // (nothing by default); by default its knock-down reaction is the explosion push and its flinch the hit reaction
  // (the characters' stand-ins below).
  void (*npc_ai_on_damaged)(npc* n, object* attacker, float damage, const weapon_info* weapon);
  void (*npc_ai_on_hit_reaction)(human* h);
  void (*npc_ai_hear_bump)(human* npc, human* player);
  void (*npc_ai_mark_burning)(human* h);
  void (*npc_ai_knock_down)(human* h, const vector3& impulse, const vector3& spin, bool always_ragdoll);
  void (*npc_ai_flinch)(human* h, const vector3& direction, float damage);
  // A melee strike that knocks non-player characters back (the AI's knockdown request; nothing by
  // default).
  void (*npc_ai_knock_back)(human* h);
  // A non-player character's projectile, for an AI record that asks to hear of its throws (none
  // asks).
  void (*npc_thrown)(human* h, object_handle projectile);
  void (*ai_forget_position)(human* h);
  // ---- the listener's awareness ----
  void (*hear_pain)(npc* listener, human* victim, human* attacker, const weapon_info* weapon);
  void (*hear_disturbance)(npc* listener, const vector3& position, human* attacker);
  void (*notice_object)(npc* listener, object* obj, float strength, uint32_t flags);
  void (*hear_footsteps)(npc* listener, human* walker);
  int (*attitude_to)(npc* listener, object* obj);
  void (*hear_gunfire)(npc* listener, human* shooter, const weapon_info* weapon);
  void (*hear_bullet_impact)(npc* listener, human* shooter, const vector3& position);
  void (*hear_building_damage)(npc* listener, human* attacker, const vector3& position);
  void (*hear_building_collapse)(npc* listener, object* building);
  void (*hear_building_stress)(npc* listener, object* building);
  void (*hear_vehicle_damage)(npc* listener, object* vehicle, human* attacker, const vector3& position, bool kind_1);
  void (*note_object)(npc* listener, object* obj, int kind, float seconds);
  void (*set_danger_object)(npc* listener, object* obj);
  // Asks the listener's planner to replan and re-evaluate (bits 0x2 and 0x4, unless 0x2 is set).
  void (*request_replan)(npc* listener);
  void (*hear_charge_placed)(npc* listener, object* projectile);
  // The object the listener's squad targets (none), and whether a mover is in its reach (no).
  object* (*squad_target_object)(npc* listener);
  bool (*target_mover_in_reach)(npc* listener, object* mover, float reach);
  // ---- the player's squad ----
  // A member's awareness reset, all members asked for a new plan, and whether a member rides a
  // vehicle while its squad is bound to the player (no).
  void (*awareness_reset)(npc* member);
  void (*squad_replan)(npc* member);
  bool (*rides_with_player)(const npc* member);
  // ---- navigation ----
  // A path (the navigation's; by default none is found, false); the planner fills `out` (points
  // and count).
  bool (*nav_plan_path)(human* h, const vector3& from, const vector3& to, int option_a, int option_b,
                        human_path_state* out);
  // The navigation's arc turn (by default none is laid, false, and the arc's steering point is its end).
  bool (*nav_lay_arc_turn)(human* h);
  vector3 (*nav_arc_steer_point)(const human* h);
  // Whether a straight walk reaches the point (by default every point is reachable).
  bool (*nav_straight_reachable)(const human* h, const vector3& from, const vector3& to);
  // Whether a waypoint lies inside a detour group, with the nearest point of its outline; the
  // human's own detour released before it plans. By default no detour lies anywhere.
  bool (*nav_detour_at)(const human* h, const path_waypoint& w, vector3* side_point);
  void (*nav_detour_release)(human* h);
  // The cell of a point (the navigation's; by default none is found, false).
  bool (*nav_find_cell)(const vector3& point, const nav_cell_handle& hint, nav_cell_handle* out);
  // The path check (the navigation's detour repair, run on its own timer; by default every path
  // is accepted) and the obstacle steering (by default the goal is kept).
  bool (*nav_path_check)(human* h);
  vector3 (*nav_steer)(human* h, const vector3& goal, bool replanned);
  // The navigation cells of a moving character, updated from its position (three handles).
  void (*nav_cells_update)(human* h, int32_t cells[3]);
  // The character's navigation obstacle: registered when it streams in, unregistered (and its
  // handle set to -1) when it streams out or dies. By default none is made.
  void (*nav_obstacle_register)(human* h);
  void (*nav_obstacle_unregister)(human* h);
};
character_ai_services& character_ai_services_get();
void character_ai_services_reset();

// The characters' own stand-ins for the AI, kept with the code they use: the planner's records as
// tokens of a pool of one per character, the explosion push as the knock-down reaction, the hit
// reaction as the flinch (each counted in human_hit_calls), and the arc's end as its steering
// point.
npc_ai_info* npc_ai_stand_in_alloc();
void npc_ai_stand_in_free(npc_ai_info* info);
void human_ai_stand_in_knock_down(human* h, const vector3& impulse, const vector3& spin, bool always_ragdoll);
void human_ai_stand_in_flinch(human* h, const vector3& direction, float damage);
vector3 human_ai_stand_in_arc_steer_point(const human* h);
