#pragma once
// Short reactions of non-player characters to what they perceive: catching their breath,
// reacting to an enemy or a projectile, watching, pointing an enemy out to allies, a vururedo's
// battle cry, reacting to a kill, to a commandeered vehicle, to a civilian who drove off, to
// taunts and salutes, and the reactions of a raid's fighters when the raid ends. Most are driven
// by the reaction slot (npc_ai_info::reaction) that the perception code fills when a stimulus
// arrives; the react goal (50000) outranks almost everything while a reaction is pending.

#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "ai/planner/planner_types.h"

class human;
class npc;
class object;

// Reason bits of the reaction slot, by their consumers.
constexpr uint32_t REACT_ENEMY_SPOTTED = 0x1;
constexpr uint32_t REACT_TO_ENEMY = 0x2;
constexpr uint32_t REACT_WATCH = 0x4;
constexpr uint32_t REACT_COWER = 0x8;
constexpr uint32_t REACT_PROJECTILE = 0x10;
constexpr uint32_t REACT_DROVE_OFF = 0x20;
constexpr uint32_t REACT_FIRST_SIGHT = 0x40;
constexpr uint32_t REACT_TAUNTED = 0x80;
constexpr uint32_t REACT_ENEMY_KILLED = 0x100;
constexpr uint32_t REACT_COMMANDEERED = 0x200;
constexpr uint32_t REACT_BOMB = 0x400;
constexpr uint32_t REACT_SALUTED = 0x800;

constexpr int32_t CATCH_BREATH_PRIORITY = 5600;
constexpr int32_t REACT_PRIORITY = 50000;
constexpr int32_t RAID_REACTION_PRIORITY = 2200;
constexpr int32_t TAUNT_REACTION_PRIORITY = 700;
constexpr int32_t SALUTE_REACTION_PRIORITY = 325;

constexpr int32_t REACTED_TO_MS = 15000;
constexpr int32_t BATTLE_CRY_COOLDOWN_MS = 7000;
constexpr int32_t BATTLE_CRY_COOLDOWN_EXTRA_MS = 5000;
constexpr float REACT_MIN_TARGET_DISTANCE_SQ = 49.0f;  // 7 m
constexpr int32_t PROJECTILE_FLEE_LEFT_MS = 251;

// Voice lines by id.
constexpr int LINE_RAID_CHEER = 21;     // "act_ra_00A_win_cheer"
constexpr int LINE_TAUNT_REPLY = 41;    // "amb_pat_civ_taunt_res_civ_def"
constexpr int LINE_SPOT_VEHICLE = 76;   // "com_enemy_veh_spot_to_ally"
constexpr int LINE_SPOT_MARAUDER = 77;  // "com_enemy_mar_spot_to_ally"
constexpr int LINE_SPOT_VIZ = 78;       // "com_enemy_viz_spot_to_ally"
constexpr int LINE_BATTLE_CRY = 115;    // "voc_battle_cry"
constexpr int LINE_CHEER = 118;         // "voc_cheer"
constexpr int REACTION_VOICE_PRIORITY = 3;

// Raid flags of ai_reaction_state::raid_flags.
constexpr uint32_t REACT_RAID_ENDED = 1u << 24;
constexpr uint32_t REACT_RAID_RUNNING = 1u << 25;

// Installs the five goals' operations in the goal table; false when the table lacks one.
bool reaction_goals_install();

// The reactions started over the run (a step that follows itself is not started again), by kind.
enum reaction_kind {
  REACTION_CATCH_BREATH,
  REACTION_ENEMY,  // to an enemy or a projectile
  REACTION_WATCH,
  REACTION_POINT_OUT,
  REACTION_BATTLE_CRY,
  REACTION_KILL,
  REACTION_VEHICLE,  // a commandeered vehicle, a civilian who drove off
  REACTION_TAUNT,
  REACTION_RAID_END,
  REACTION_KINDS
};
struct reaction_counts {
  int32_t started[REACTION_KINDS] = {};
};
const reaction_counts& reaction_counts_get();

// The line a character says when it points out an enemy riding `ridden` (null on foot): 76 for an
// automobile, none for another vehicle, else 78 for the VIZ's allies, 77 for the vururedos' (-1 none).
int point_out_line(const human* enemy, const object* ridden);
// The cheer of a raid's end: none before the end; vururedos always 118; others 21 when the roll of
// 0..99 is above 40, else 118.
int celebrate_line(bool raid_ended, int team, int roll);
// The team's battle-cry cooldown (0..3) runs (teams outside never).
bool battle_cry_cooling(int team);
void battle_cry_cooldowns_reset();

class catch_breath_action : public civilian_row_action {
 public:
  catch_breath_action() : civilian_row_action("catch_breath_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class react_to_enemy_action : public civilian_row_action {
 public:
  react_to_enemy_action() : civilian_row_action("react_to_enemy_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class surprised_by_projectile_action : public civilian_row_action {
 public:
  surprised_by_projectile_action() : civilian_row_action("surprised_by_projectile_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class react_watch_action : public civilian_row_action {
 public:
  react_watch_action() : civilian_row_action("react_watch_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class react_vehicle_commandeered : public civilian_row_action {
 public:
  react_vehicle_commandeered() : civilian_row_action("react_vehicle_commandeered") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class drove_off_civilian_action : public civilian_row_action {
 public:
  drove_off_civilian_action() : civilian_row_action("drove_off_civilian_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class react_cower_rule : public ai_production_rule {
 public:
  react_cower_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class react_bomb_rule : public ai_production_rule {
 public:
  react_bomb_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

class point_out_enemy_action : public civilian_row_action {
 public:
  point_out_enemy_action() : civilian_row_action("point_out_enemy_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class battle_cry_action : public civilian_row_action {
 public:
  battle_cry_action() : civilian_row_action("battle_cry_action") {}
  int plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class react_killed_enemy_action : public civilian_row_action {
 public:
  react_killed_enemy_action() : civilian_row_action("react_killed_enemy_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class return_taunt_action : public civilian_row_action {
 public:
  return_taunt_action() : civilian_row_action("return_taunt_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class react_to_taunt_action : public civilian_row_action {
 public:
  react_to_taunt_action() : civilian_row_action("react_to_taunt_action") {}
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class flee_from_taunt_action : public civilian_row_action {
 public:
  flee_from_taunt_action() : civilian_row_action("flee_from_taunt_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int update(npc* n) override;
};

class watch_raid_end_action : public civilian_row_action {
 public:
  watch_raid_end_action() : civilian_row_action("watch_raid_end_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class celebrate_raid_end_action : public civilian_row_action {
 public:
  celebrate_raid_end_action() : civilian_row_action("celebrate_raid_end_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class approach_raid_area_action : public civilian_row_action {
 public:
  approach_raid_area_action() : civilian_row_action("approach_raid_area_action") {}
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
