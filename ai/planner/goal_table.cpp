/*
 * Turns a constant table into goal objects and lets other code supply their behaviour. A row's
 * index ties everything together: it selects the goal's text and desired bit, its entry in the
 * hook array and, after a successful build, its slot in the goal registry. Building constructs the
 * objects in row order, which registers them, and releasing destroys them in reverse. Hooks live
 * apart from the objects, so they can be installed before or after the build and survive a
 * release. Inserting or moving a row shifts the index of the rows behind it, so callers look an
 * index up by class name.
 */
#include "ai/planner/goal_table.h"

#include <cstring>
#include <optional>

#include "base/message.h"

namespace {

// clang-format off
const ai_goal_row ROWS[AI_GOAL_ROWS] = {
    {"custom_animation_goal", "custom animation", 155, false, false, AI_GOAL_SRC_LATER},
    {"custom_behavior_goal", "custom behavior", 156, false, false, AI_GOAL_SRC_LATER},
    {"terrorize_goal", "custom sniper", 158, true, true, AI_GOAL_SRC_LATER},
    {"idle_goal", "idle", 67, false, false, AI_GOAL_SRC_PLANNER},
    {"idle_despawn_goal", "idle despawn", 70, false, true, AI_GOAL_SRC_PLANNER},
    {"despawn_goal", "despawn", 70, false, false, AI_GOAL_SRC_PLANNER},
    {"wait_goal", "wait", 76, false, false, AI_GOAL_SRC_PLANNER},
    {"kill_enemy_goal", "kill enemy", 78, true, true, AI_GOAL_SRC_PLANNER},
    {"melee_goal", "melee", 79, true, true, AI_GOAL_SRC_PLANNER},
    {"melee_vehicle_goal", "melee vehicle", 80, true, true, AI_GOAL_SRC_PLANNER},
    {"melee_safe_position_goal", "melee safe position", 81, true, true, AI_GOAL_SRC_PLANNER},
    {"adjust_cover_stance_goal", "adjust cover stance", 63, true, true, AI_GOAL_SRC_PLANNER},
    {"flush_out_target_goal", "flush out target", 21, true, true, AI_GOAL_SRC_PLANNER},
    {"acquire_target_goal", "acquire target", 23, true, true, AI_GOAL_SRC_PLANNER},
    {"defensive_combat_goal", "defensive combat", 24, true, true, AI_GOAL_SRC_PLANNER},
    {"combat_support_goal", "combat support", 88, true, true, AI_GOAL_SRC_PLANNER},
    {"reload_weapon_goal", "reload weapon", 1, false, false, AI_GOAL_SRC_PLANNER},
    {"dodge_goal", "dodge", 82, true, false, AI_GOAL_SRC_PLANNER},
    {"advance_goal", "advance", 83, true, true, AI_GOAL_SRC_PLANNER},
    {"fall_back_goal", "fall back", 84, false, false, AI_GOAL_SRC_PLANNER},
    {"guard_object_goal", "guard object", 31, true, false, AI_GOAL_SRC_PLANNER},
    {"roadblock_goal", "roadblock", 32, true, false, AI_GOAL_SRC_PLANNER},
    {"use_action_node_goal", "use action node", 133, true, true, AI_GOAL_SRC_PLANNER},
    {"move_with_human_goal", "move with human", 33, true, true, AI_GOAL_SRC_PLANNER},
    {"return_to_orders_pos_goal", "return to orders pos", 43, false, false, AI_GOAL_SRC_PLANNER},
    {"confront_civilian_goal", "confront civilian", 101, true, true, AI_GOAL_SRC_PLANNER},
    {"threaten_civilian_goal", "threaten civilian", 104, true, true, AI_GOAL_SRC_PLANNER},
    {"threaten_watch_goal", "threaten watch", 105, true, true, AI_GOAL_SRC_PLANNER},
    {"oppress_civilian_goal", "oppress civilian", 106, true, true, AI_GOAL_SRC_PLANNER},
    {"taunt_civilian_goal", "taunt civilian", 111, true, true, AI_GOAL_SRC_PLANNER},
    {"taunt_player_goal", "taunt player", 110, true, true, AI_GOAL_SRC_PLANNER},
    {"taunt_enemy_goal", "taunt enemy", 112, true, true, AI_GOAL_SRC_PLANNER},
    {"flee_restricted_area_goal", "flee restricted area", 107, false, false, AI_GOAL_SRC_PLANNER},
    {"flee_heavy_vehicle_goal", "flee heavy vehicle", 108, true, true, AI_GOAL_SRC_PLANNER},
    {"patrol_path_goal", "patrol path", 38, true, true, AI_GOAL_SRC_PLANNER},
    {"follow_leader_goal", "follow leader", 39, false, false, AI_GOAL_SRC_PLANNER},
    {"wait_for_squad_goal", "wait for squad", 40, false, false, AI_GOAL_SRC_PLANNER},
    {"reinforcement_goal", "reinforcement", 41, true, true, AI_GOAL_SRC_PLANNER},
    {"respond_to_honk", "respond to honk", 140, false, false, AI_GOAL_SRC_PLANNER},
    {"chase_target_goal", "chase target", 51, true, true, AI_GOAL_SRC_PLANNER},
    {"accompany_chase_target_goal", "accompany chase", 52, false, false, AI_GOAL_SRC_PLANNER},
    {"smash_building_goal", "smash building", 53, true, true, AI_GOAL_SRC_PLANNER},
    {"man_flyer_goal", "man flyer", 55, true, true, AI_GOAL_SRC_PLANNER},
    {"loiter_flyer_goal", "loiter flyer", 23, false, false, AI_GOAL_SRC_PLANNER},
    {"drive_on_rail_goal", "drive on rail", 141, true, true, AI_GOAL_SRC_PLANNER},
    {"man_turret_in_vehicle_goal", "man turret in vehicle", 46, true, true, AI_GOAL_SRC_PLANNER},
    {"wait_for_passengers_goal", "wait for passengers", 44, false, false, AI_GOAL_SRC_PLANNER},
    {"drop_off_passengers_goal", "drop off passengers", 45, false, false, AI_GOAL_SRC_PLANNER},
    {"wait_passenger_clear_goal", "wait passenger clear", 57, false, false, AI_GOAL_SRC_PLANNER},
    {"tied_up_goal", "tied up", 146, false, false, AI_GOAL_SRC_PLANNER},
    {"convoy_lead_goal", "convoy lead", 147, true, true, AI_GOAL_SRC_PLANNER},
    {"convoy_follow_goal", "convoy follow", 148, false, false, AI_GOAL_SRC_PLANNER},
    {"convoy_escort_goal", "convoy escort", 149, true, true, AI_GOAL_SRC_PLANNER},
    {"wait_for_bodyguards_goal", "wait for bodyguards", 150, false, false, AI_GOAL_SRC_PLANNER},
    {"examine_corpse_goal", "examine corpse", 97, true, true, AI_GOAL_SRC_PLANNER},
    {"move_out_of_way_goal", "move out of way", 75, false, false, AI_GOAL_SRC_PLANNER},
    {"retreat_defensive_perimeter_goal", "retreat def perimeter", 152, true, false, AI_GOAL_SRC_PLANNER},
    {"gawk_goal", "gawk", 138, true, true, AI_GOAL_SRC_PLANNER},
    {"get_out_of_vehicle_goal", "get out of vehicle", 47, false, false, AI_GOAL_SRC_PLANNER},
    {"salute_goal", "salute", 77, true, true, AI_GOAL_SRC_PLANNER},
    {"look_for_trouble_goal", "look for trouble", 139, false, false, AI_GOAL_SRC_PLANNER},
    {"move_to_location_goal", "move to location", 154, false, false, AI_GOAL_SRC_PLANNER},
    {"drive_to_location_goal", "drive to location", 154, false, false, AI_GOAL_SRC_PLANNER},
    {"fodder_goal", "fodder", 42, false, false, AI_GOAL_SRC_PLANNER},
    {"get_back_on_navmesh_goal", "get back on navmesh", 66, false, false, AI_GOAL_SRC_PLANNER},
    {"recover_from_stuck_goal", "recover from stuck", 11, false, false, AI_GOAL_SRC_PLANNER},
    {"pull_off_road_goal", "pull off road", 56, false, false, AI_GOAL_SRC_PLANNER},
    {"ambient_viz_goal", "ambient viz", 100, true, true, AI_GOAL_SRC_PLANNER},
    {"custom_orders_goal", "special orders", 113, false, false, AI_GOAL_SRC_PLANNER},
    {"custom_civ_action_goal", "custom civ action", 127, false, false, AI_GOAL_SRC_PLANNER},
    {"investigate_disturbance_goal", "investigate disturbance", 91, true, true, AI_GOAL_SRC_LATER},
    {"accompany_investigation_goal", "accompany investigation", 94, true, true, AI_GOAL_SRC_LATER},
    {"investigate_mine_goal", "investigate mine", 99, false, false, AI_GOAL_SRC_LATER},
    {"catch_breath_goal", "catch breath", 68, false, false, AI_GOAL_SRC_LATER},
    {"react_goal", "react", 69, true, true, AI_GOAL_SRC_LATER},
    {"raid_reaction_goal", "raid reaction", 71, false, false, AI_GOAL_SRC_LATER},
    {"taunt_reaction_goal", "react to taunt", 72, false, false, AI_GOAL_SRC_LATER},
    {"salute_reaction_goal", "react to being saluted", 73, true, true, AI_GOAL_SRC_LATER},
    {"search_goal", "search", 92, true, true, AI_GOAL_SRC_LATER},
    {"watch_area_goal", "watch area", 93, true, true, AI_GOAL_SRC_LATER},
    {"accompany_search_goal", "accompany search", 95, true, true, AI_GOAL_SRC_LATER},
    {"react_attached_projectile_goal", "attached projectile", 114, true, true, AI_GOAL_SRC_PLANNER},
    {"react_on_fire_goal", "on fire", 115, true, true, AI_GOAL_SRC_PLANNER},
    {"evade_projectile_goal", "evade projectile", 116, true, true, AI_GOAL_SRC_PLANNER},
    {"dodge_projectile_goal", "dodge projectile", 117, true, true, AI_GOAL_SRC_PLANNER},
    {"evade_thrown_weapon_goal", "evade thrown weapon", 116, true, true, AI_GOAL_SRC_PLANNER},
    {"dodge_thrown_weapon_goal", "dodge thrown weapon", 117, true, true, AI_GOAL_SRC_PLANNER},
    {"evade_vehicle_goal", "evade vehicle", 118, true, true, AI_GOAL_SRC_PLANNER},
    {"cower_goal", "cower", 124, true, true, AI_GOAL_SRC_PLANNER},
    {"flee_debris_goal", "flee debris", 119, true, true, AI_GOAL_SRC_PLANNER},
    {"surrender_goal", "surrender", 125, true, true, AI_GOAL_SRC_PLANNER},
    {"flee_unsafe_building_goal", "flee unsafe building", 122, true, true, AI_GOAL_SRC_PLANNER},
    {"leave_demolition_area_goal", "leave demolition area", 126, true, true, AI_GOAL_SRC_PLANNER},
    {"go_into_safehouse_goal", "go into safehouse", 151, false, true, AI_GOAL_SRC_PLANNER},
    {"fetal_position_goal", "fetal position", 10, false, false, AI_GOAL_SRC_PLANNER},
    {"fall_back_to_player_goal", "fall back to player", 34, true, true, AI_GOAL_SRC_PLANNER},
    {"flee_enemies_goal", "flee enemies", 120, true, true, AI_GOAL_SRC_PLANNER},
    {"flee_to_safety_goal", "flee to safety", 120, true, true, AI_GOAL_SRC_PLANNER},
    {"flee_from_vehicle_goal", "flee from vehicle", 120, true, true, AI_GOAL_SRC_PLANNER},
    {"high_alert_curfew_goal", "high-alert curfew", 109, false, false, AI_GOAL_SRC_PLANNER},
    {"pedestrian_action_goal", "ped action", 128, true, true, AI_GOAL_SRC_LATER},
    {"pedestrian_wander_goal", "ped wander", 130, false, false, AI_GOAL_SRC_LATER},
    {"pedestrian_panicked_goal", "ped panicked", 131, false, false, AI_GOAL_SRC_LATER},
    {"ambient_action_goal", "ambient action", 132, true, true, AI_GOAL_SRC_LATER},
};
// clang-format on

ai_goal_hooks g_hooks[AI_GOAL_ROWS] = {};

// One goal of the table: its operations are those installed for its index.
class table_goal : public ai_goal {
 public:
  // The base is initialised before index_, so the initialisers read the parameter and not the
  // member. The index is not checked here: the build loop, the one place that constructs these,
  // passes 0 to 103. The desired state holds a single condition bit, for example bit 67 for row 3,
  // and the display name is a literal that lasts as long as the program.
  explicit table_goal(int index)
      : ai_goal(ROWS[index].display_name, ai_world_state_from_bit(ROWS[index].desired_bit)), index_(index) {}
  // The hook is looked up at each call and not copied into the goal, so a hook set or cleared
  // after the build takes effect at the next rating.
  int evaluate(npc* n, const ai_world_state& current) override {
    // A goal without its evaluation rates -1.
    return g_hooks[index_].evaluate ? g_hooks[index_].evaluate(n, current) : -1;
  }
  // Without a hook the answer is true, so planning for the goal goes ahead. The installed pointer
  // decides this, not the row's own_before_planning flag.
  bool before_planning(ai_goal_context& context, npc* n) override {
    return g_hooks[index_].before_planning ? g_hooks[index_].before_planning(context, n) : true;
  }
  // The parameters are the other way round from before_planning: here the character comes first
  // and the context second, as in the hook's signature.
  void on_plan_found(npc* n, const ai_goal_context& context) override {
    if (g_hooks[index_].on_plan_found) g_hooks[index_].on_plan_found(n, context);
  }

 private:
  // Indexes both ROWS and g_hooks, which must therefore keep the same length and order.
  int index_;
};

struct built_goals {
  // Optionals give each goal fixed storage inside the array while leaving it unconstructed until
  // the build. The address matters because the registry keeps pointers to the goals, and
  // ai_goal_of_class compares them.
  std::optional<table_goal> goals[AI_GOAL_ROWS];
  // Set by the build and cleared by the release; while it is set, another build leaves the
  // existing goals alone.
  bool built = false;
};

// The storage is a local static, created empty at the first call. Program start-up alone therefore
// registers no goal; that waits for ai_goal_table_build.
built_goals& goals() {
  static built_goals g;
  return g;
}

}  // namespace

const ai_goal_row* ai_goal_row_at(int index) { return index >= 0 && index < AI_GOAL_ROWS ? &ROWS[index] : nullptr; }

// Compares the class name, not the display name: "despawn_goal" gives 5, while "despawn" gives -1.
// The scan is linear with a string comparison per row, so a caller that asks often should keep the
// index, which is fixed for the whole run.
int ai_goal_row_find(const char* class_name) {
  if (!class_name) return -1;
  for (int i = 0; i < AI_GOAL_ROWS; ++i)
    if (strcmp(ROWS[i].class_name, class_name) == 0) return i;
  return -1;
}

// Relies on row index and registry index being equal, which holds when the build started from an
// empty registry. For "idle_goal" the row is 3, so only the goal in registry slot 3 matches.
// Identity is tested by pointer because the desired bit would not tell goals apart: rows such as
// "idle_despawn_goal" and "despawn_goal" share bit 70.
bool ai_goal_of_class(const ai_goal* goal, const char* class_name) {
  const int k = ai_goal_row_find(class_name);
  // The order of the tests matters: an unknown class (-1) and a registry that is still empty or
  // too short are ruled out before the slot is read.
  return goal && k >= 0 && k < ai_goals().count && ai_goals().goals[k] == goal;
}

// Replaces all three operations together with a copy of the caller's struct. A null member puts
// the default back for that operation, so to change one hook the caller has to pass the other two
// again.
bool ai_goal_hooks_set(int index, const ai_goal_hooks& hooks) {
  if (index < 0 || index >= AI_GOAL_ROWS) return false;
  g_hooks[index] = hooks;
  return true;
}

bool ai_goal_hooks_installed(int index) {
  // Only the evaluation counts. An entry with just a before_planning or on_plan_found hook still
  // reports false, and its goal keeps rating -1.
  return index >= 0 && index < AI_GOAL_ROWS && g_hooks[index].evaluate != nullptr;
}

// Puts the defaults back for every row but leaves the goals registered; they then rate -1 until
// hooks are set again.
void ai_goal_hooks_clear() {
  for (ai_goal_hooks& h : g_hooks) h = {};
}

bool ai_goal_table_build() {
  built_goals& g = goals();
  // Going on here would emplace over live goals, which destroys each one and constructs it anew
  // while the registry is in use.
  if (g.built) return true;
  g.built = true;
  // Read before the loop because constructing the goals changes this count.
  const int before = ai_goals().count;
  for (int i = 0; i < AI_GOAL_ROWS; ++i) g.goals[i].emplace(i);
  // Both conditions guard the match between rows and registry slots. One goal registered earlier
  // would push row 3 into slot 4, and a count other than 104 means the registry does not hold
  // exactly this table.
  if (before != 0 || ai_goals().count != AI_GOAL_ROWS) {
    msg_set("the goal registry holds %d goals, not the %d of its table", ai_goals().count, AI_GOAL_ROWS);
    return false;
  }
  return true;
}

void ai_goal_table_release() {
  built_goals& g = goals();
  // Runs backwards so that the goal leaving is the last registered of those left, and the ones
  // before it are still in their places. Resetting an empty optional does nothing, so a release
  // without a build is harmless.
  for (int i = AI_GOAL_ROWS - 1; i >= 0; --i) g.goals[i].reset();
  // Lets a later build construct and register the goals afresh.
  g.built = false;
}
