/*
 * Maps class names to the single instance of each civilian action and builds that instance on
 * first request. A lookup walks ROWS by name and calls the row's make, which fills a static slot
 * belonging to the action's type; drop empties the same slot. Because one instance serves all
 * callers, an action must keep what it remembers about an NPC on that NPC and not in its own
 * members. Releasing the rows destroys the instances, so pointers handed out earlier must be given
 * up by then.
 */
#include "ai/civilian/civilian_rows.h"
#include "ai/civilian/amb_viz_actions.h"

#include <cstring>
#include <optional>

#include "ai/civilian/action_node_actions.h"
#include "ai/civilian/ambient_chatter.h"
#include "ai/civilian/ambient_vehicle_actions.h"
#include "ai/civilian/danger_reactions.h"
#include "ai/civilian/flee_on_foot.h"
#include "ai/civilian/oppress_actions.h"
#include "ai/civilian/pedestrians.h"
#include "ai/civilian/restricted_confrontation.h"
#include "ai/civilian/roaming.h"
#include "ai/civilian/safe_buildings.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/civilian/threatened_civilians.h"
#include "ai/civilian/unstick_action.h"
#include "ai/civilian/vehicle_flight.h"

namespace {

// The storage for one action type. The function-local static exists once per T, so make<T> and
// drop<T> reach the same slot without a shared registry. It starts empty, which means no action
// constructor runs during program start-up.
template <typename T>
std::optional<T>& slot() {
  static std::optional<T> s;
  return s;
}

template <typename T>
ai_action* make() {
  std::optional<T>& s = slot<T>();
  // Constructs on the first call; later calls return the same object until drop runs. T needs a
  // default constructor, since emplace gets no arguments.
  if (!s) s.emplace();
  return &*s;
}

template <typename T>
void drop() {
  // Runs the action's destructor and leaves the slot empty, so a later make builds a new object
  // there. On a slot that was not filled, reset does nothing.
  slot<T>().reset();
}

// One entry of the table. The two function pointers hide the action's type, so rows of different
// types fit in one array and can be handled in one loop.
struct civilian_row {
  const char* class_name;
  ai_action* (*make)();
  void (*drop)();
};

template <typename T>
constexpr civilian_row row(const char* class_name) {
  // Naming make<T> and drop<T> here instantiates both for T, which is why the header that defines
  // the action must be included above.
  return {class_name, make<T>, drop<T>};
}

// The string and the template argument of a row are written separately and the compiler does not
// compare them, so a new row must spell its class name the same way twice. The name is also the
// key callers look up. Order matters just for duplicates: the first match wins, and a second row
// with the same name would not be found.
const civilian_row ROWS[] = {
    row<dive_action>("dive_action"),
    row<evade_action>("evade_action"),
    row<stay_down_action>("stay_down_action"),
    row<duck_into_building_action>("duck_into_building_action"),
    row<run_around_panicked_action>("run_around_panicked_action"),
    row<on_fire_roll_action>("on_fire_roll_action"),
    row<on_fire_panic_action>("on_fire_panic_action"),
    row<cower_action>("cower_action"),
    row<cower_incoming_action>("cower_incoming_action"),
    row<surrender_action>("surrender_action"),
    row<fetal_position_action>("fetal_position_action"),
    row<flee_action>("flee_action"),
    row<flee_building_action>("flee_building_action"),
    row<flee_to_defensive_cover_action>("flee_to_defensive_cover_action"),
    row<take_defensive_cover_action>("take_defensive_cover_action"),
    row<fall_back_to_human_action>("fall_back_to_human_action"),
    row<flee_to_safe_building_action>("flee_to_safe_building_action"),
    row<hide_in_safe_building_action>("hide_in_safe_building_action"),
    row<go_into_safehouse_action>("go_into_safehouse_action"),
    row<flee_in_vehicle_action>("flee_in_vehicle_action"),
    row<flee_in_vehicle_xtreme_action>("flee_in_vehicle_xtreme_action"),
    row<leave_demolition_area_action>("leave_demolition_area_action"),
    row<leave_demolition_vehicle_action>("leave_demolition_vehicle_action"),
    row<look_for_trouble_on_foot_action>("look_for_trouble_on_foot_action"),
    row<look_for_trouble_follow_action>("look_for_trouble_follow_action"),
    row<look_for_trouble_in_vehicle_action>("look_for_trouble_in_vehicle_action"),
    row<confront_civilian_guard_action>("confront_civilian_guard_action"),
    row<confront_civilian_wait_action>("confront_civilian_wait_action"),
    row<confront_civilian_accompany_action>("confront_civilian_accompany_action"),
    row<confront_civilian_first_moving_action>("confront_civilian_first_moving_action"),
    row<confront_civilian_first_warning_action>("confront_civilian_first_warning_action"),
    row<confront_civilian_warning_shot_action>("confront_civilian_warning_shot_action"),
    row<confront_civilian_kill_action>("confront_civilian_kill_action"),
    row<confront_civilian_goto_action>("confront_civilian_goto_action"),
    row<confront_civilian_dont_goto_rule>("confront_civilian_dont_goto_rule"),
    row<confront_civilian_beatdown_rule>("confront_civilian_beatdown_rule"),
    row<pedestrian_wander_action>("pedestrian_wander_action"),
    row<pedestrian_pause_action>("pedestrian_pause_action"),
    row<pedestrian_anim_action>("pedestrian_anim_action"),
    row<ambient_cough_action>("ambient_cough_action"),
    row<pedestrian_follow_player_action>("pedestrian_follow_player_action"),
    row<wander_panicked_action>("wander_panicked_action"),
    row<reaction_to_honk>("reaction_to_honk"),
    row<return_to_orders_action>("return_to_orders_action"),
    row<greet_npc_action>("greet_npc_action"),
    row<greet_player_action>("greet_player_action"),
    row<mutter_player_action>("mutter_player_action"),
    row<say_ambient_line_action>("say_ambient_line_action"),
    row<yell_at_vehicle_action>("yell_at_vehicle_action"),
    row<gawk_action>("gawk_action"),
    row<gawk_vehicle_action>("gawk_vehicle_action"),
    row<drop_ambient_prop_action>("drop_ambient_prop_action"),
    row<goto_action_node_action>("goto_action_node_action"),
    row<enter_action_node_action>("enter_action_node_action"),
    row<do_action_node_action>("do_action_node_action"),
    row<exit_action_node_action>("exit_action_node_action"),
    row<unstick_action>("unstick_action"),
    row<threaten_civilian_from_turret_action>("threaten_civilian_from_turret_action"),
    row<threaten_civilian_default_action>("threaten_civilian_default_action"),
    row<threaten_civilian_watch_action>("threaten_civilian_watch_action"),
    row<threaten_civilian_warning_shot_action>("threaten_civilian_warning_shot_action"),
    row<taunt_player_action>("taunt_player_action"),
    row<taunt_civilian_action>("taunt_civilian_action"),
    row<taunt_enemy_running_action>("taunt_enemy_running_action"),
    row<beat_civilian_action>("beat_civilian_action"),
    row<order_civilian_to_knees_action>("order_civilian_to_knees_action"),
    row<move_to_execution_position_action>("move_to_execution_position_action"),
    row<execute_civilian_action>("execute_civilian_action"),
    row<demand_civilian_id_action>("demand_civilian_id_action"),
    row<move_to_check_civilian_id_action>("move_to_check_civilian_id_action"),
    row<check_civilian_id_action>("check_civilian_id_action"),
    row<flee_restricted_region_action>("flee_restricted_region_action"),
    row<flee_threatening_npc_action>("flee_threatening_npc_action"),
    row<confront_threatening_npc_action>("confront_threatening_npc_action"),
    row<cower_from_threatening_npc_action>("cower_from_threatening_npc_action"),
    row<get_on_knees_action>("get_on_knees_action"),
    row<civilian_show_id_action>("civilian_show_id_action"),
    row<ambient_veh_flee_action>("ambient_veh_flee_action"),
    row<ambient_veh_despawn_action>("ambient_veh_despawn_action"),
    row<ambient_veh_drive_action>("ambient_veh_drive_action"),
    row<ambient_veh_ride_action>("ambient_veh_ride_action"),
    row<ambient_veh_stop_at_checkpoint_action>("ambient_veh_stop_at_checkpoint_action"),
    row<ambient_take_vehicle_action>("ambient_take_vehicle_action"),
    row<ambient_park_vehicle_action>("ambient_park_vehicle_action"),
    row<ambient_driver_pick_up_action>("ambient_driver_pick_up_action"),
    row<ambient_passenger_pick_up_action>("ambient_passenger_pick_up_action"),
    row<ambient_driver_drop_off_action>("ambient_driver_drop_off_action"),
    row<ambient_passenger_drop_off_action>("ambient_passenger_drop_off_action"),
    row<amb_viz_drive_by_action>("amb_viz_drive_by_action"),
    row<amb_viz_dump_civ_action>("amb_viz_dump_civ_action"),
    row<amb_viz_civ_be_dumped_action>("amb_viz_civ_be_dumped_action"),
    row<amb_viz_fly_by_action>("amb_viz_fly_by_action"),
    row<amb_viz_harass_player_action>("amb_viz_harass_player_action"),
};

// A linear search comparing whole strings. For example, "cower_action" is found at the eighth row,
// and "cower_incoming_action" is a different key. A null name gives null, which lets the public
// functions below pass their argument on untested.
const civilian_row* find(const char* class_name) {
  if (!class_name) return nullptr;
  for (const civilian_row& r : ROWS)
    if (strcmp(r.class_name, class_name) == 0) return &r;
  return nullptr;
}

}  // namespace

// Null means that no row here has the name, so the caller has to be ready for it. The returned
// object belongs to its slot and must not be deleted by the caller.
ai_action* ai_civilian_row_construct(const char* class_name) {
  const civilian_row* r = find(class_name);
  return r ? r->make() : nullptr;
}

// Answers from the table alone and constructs nothing, so asking leaves the slots as they are.
bool ai_civilian_row_owned(const char* class_name) { return find(class_name) != nullptr; }

// Goes through all rows, whether or not their action was built, since emptying an empty slot is
// harmless. Constructing again afterwards is allowed and starts from a new object.
void ai_civilian_rows_release() {
  for (const civilian_row& r : ROWS) r.drop();
}
