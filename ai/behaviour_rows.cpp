/*
 * Maps action and rule class names to lazily built singleton objects, so the action registry can
 * ask for a behaviour by name. A request searches the table here first and falls through to the
 * civilian rows when the name is absent. Each templated row owns one static slot that is filled on
 * first use and emptied on release, while the cover rows borrow objects kept by the cover module.
 * Enabling only hands the registry the construct and release functions; building happens when the
 * registry calls back.
 */
#include "ai/behaviour_rows.h"
#include "ai/action_registry_build.h"

#include <cstring>
#include <optional>

#include "ai/behaviours/buildings.h"
#include "ai/behaviours/captives.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/despawn.h"
#include "ai/behaviours/idle_posture.h"
#include "ai/behaviours/lookout_saboteur.h"
#include "ai/behaviours/patrols.h"
#include "ai/behaviours/story_characters.h"
#include "ai/behaviours/terrorize.h"
#include "ai/behaviours/vehicle_despawn.h"
#include "ai/behaviours/vehicle_rail.h"
#include "ai/civilian/civilian_rows.h"
#include "ai/combat/advance_actions.h"
#include "ai/combat/attack_action.h"
#include "ai/combat/cover_actions.h"
#include "ai/combat/defensive_actions.h"
#include "ai/combat/dodge_actions.h"
#include "ai/combat/grenade_actions.h"
#include "ai/combat/hold_position_actions.h"
#include "ai/combat/lost_target_actions.h"
#include "ai/combat/melee_actions.h"
#include "ai/combat/turret_actions.h"
#include "ai/combat/weapon_actions.h"
#include "ai/guards/equipment_guards.h"
#include "ai/guards/guard_posts.h"
#include "ai/planner/action_registry.h"
#include "ai/reactions/investigation.h"
#include "ai/reactions/reactions.h"
#include "ai/search/search_actions.h"
#include "ai/squads/reinforcement_actions.h"
#include "ai/squads/squad_actions.h"
#include "ai/vehicle_actions/boarding.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/crews.h"
#include "ai/vehicle_actions/fodder.h"
#include "ai/vehicle_actions/hidden_targets.h"
#include "ai/vehicle_actions/passengers.h"
#include "ai/vehicle_actions/recovery.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"

namespace {

// One built class per row: constructed on the registry's first build, destroyed on its release.
template <typename T>
struct built_row {
  // The static sits inside a member of a class template, so each type T gets its own slot, shared
  // by every call for that T. It starts empty, which means that a row costs no construction until
  // someone asks for it. Two table rows naming the same T would share one object, so a class that
  // needs separate state per row needs a separate type.
  static std::optional<T>& slot() {
    static std::optional<T> s;
    return s;
  }
  // Builds T with its default constructor when the slot is empty and otherwise hands back the
  // object already there, so repeated calls give the same address and keep whatever state the
  // object has gathered. The pointer refers to storage inside the optional: the caller does not
  // own it and must not delete it. T has to derive from ai_action for the return to convert.
  static ai_action* make() {
    if (!slot()) slot().emplace();
    return &*slot();
  }
  // Resetting an empty optional does nothing, so this may run for a row that was never built, or
  // twice in a row. For a built row it runs T's destructor, and pointers handed out earlier by
  // make() then refer to a dead object. A later make() constructs a new T in the same storage with
  // its members back at their initial values.
  static void release() { slot().reset(); }
};

// Erases the concrete class behind two plain function pointers, which lets one array hold rows of
// unrelated types. `make` is called without a null check, so every row must supply it; `release`
// may be null, meaning that the object's lifetime is managed elsewhere.
struct behaviour_row {
  const char* class_name;
  ai_action* (*make)();
  void (*release)();
};

// Ties a registry class name to its C++ type. The two are written separately in each table line
// and the compiler does not compare them, so a mistyped string still builds but is never found
// under the intended name. Only function addresses are stored, so setting up the table constructs
// no behaviour.
template <typename T>
constexpr behaviour_row row(const char* class_name) {
  // Taking these two addresses instantiates built_row<T>, which is why the header defining T must
  // be included above with its full definition; a forward declaration would not be enough for the
  // optional.
  return {class_name, &built_row<T>::make, &built_row<T>::release};
}

// The cover actions are kept by their own module (released with cover_actions_release).
template <int INDEX>
constexpr behaviour_row cover_row(const char* class_name) {
  // INDEX is a template argument, not a captured variable, so the lambda has no captures and
  // converts to the plain function pointer the row needs. The index picks the cover action:
  // cover_row<3> calls cover_action_make(3) and is listed as "reload_cover_action". Changing the
  // order of table lines is harmless, but changing a number pairs a name with another action.
  return {class_name, [] { return cover_action_make(INDEX); }, nullptr};
}

// The registry rows whose class is built, one line each.
const behaviour_row BEHAVIOURS[] = {
    row<attack_action>("attack_action"),
    cover_row<0>("go_to_cover_action"),
    cover_row<1>("leave_cover_action"),
    cover_row<2>("attack_cover_action"),
    cover_row<3>("reload_cover_action"),
    cover_row<4>("cover_step_in_action"),
    cover_row<5>("cover_step_out_action"),
    cover_row<6>("attack_defensive_cover_action"),
    cover_row<7>("reload_defensive_cover_action"),
    cover_row<8>("transition_to_cover_action"),
    cover_row<9>("cover_switch_stance_action"),
    cover_row<10>("dodge_cover_action"),
    row<draw_firearm_action>("draw_firearm_action"),
    row<draw_melee_action>("draw_melee_action"),
    row<holster_weapon_action>("holster_weapon_action"),
    row<drop_weapon_action>("drop_weapon_action"),
    row<reload_weapon_action>("reload_weapon_action"),
    row<firearm_effective_rule>("firearm_effective_rule"),
    row<melee_effective_rule>("melee_effective_rule"),
    row<go_to_believed_location_action>("go_to_believed_location_action"),
    row<go_to_ally_with_los_action>("go_to_ally_with_los_action"),
    row<cover_last_location_action>("cover_last_location_action"),
    row<guard_last_location_action>("guard_last_location_action"),
    row<guard_last_location_rule>("guard_last_location_rule"),
    row<hold_position_action>("hold_position_action"),
    row<hold_position_cover_action>("hold_position_cover_action"),
    row<sidestep_action>("sidestep_action"),
    row<hold_stairwell_cover_action>("hold_stairwell_cover_action"),
    row<grenade_flushes_out_enemy_rule>("grenade_flushes_out_enemy_rule"),
    row<hold_stairwell_rule>("hold_stairwell_rule"),
    row<stairwell_acquire_rule>("stairwell_acquire_rule"),
    row<fall_back_action>("fall_back_action"),
    row<advance_action>("advance_action"),
    row<partial_advance_action>("partial_advance_action"),
    row<advance_using_cover_action>("advance_using_cover_action"),
    row<fall_back_in_building_action>("fall_back_in_building_action"),
    row<retreat_defensive_perimeter_building_action>("retreat_defensive_perimeter_building_action"),
    row<retreat_defensive_perimeter_default_action>("retreat_defensive_perimeter_default_action"),
    row<follow_to_defensive_perimeter_rule>("follow_to_defensive_perimeter_rule"),
    row<dodge_sideways_anim_action>("dodge_sideways_anim_action"),
    row<dodge_run_anim_action>("dodge_run_anim_action"),
    row<dodge_sideways_noanim_action>("dodge_sideways_noanim_action"),
    row<dodge_run_noanim_action>("dodge_run_noanim_action"),
    row<shield_cover_action>("shield_cover_action"),
    row<spin_deflect_action>("spin_deflect_action"),
    row<attack_grenade_direct_action>("attack_grenade_direct_action"),
    row<attack_grenade_cover_action>("attack_grenade_cover_action"),
    row<place_bomb_action>("place_bomb_action"),
    row<goto_enemy_to_place_bomb_action>("goto_enemy_to_place_bomb_action"),
    row<grenade_kills_enemy_rule>("grenade_kills_enemy_rule"),
    row<bomb_kills_enemy_rule>("bomb_kills_enemy_rule"),
    row<go_to_turret_action>("go_to_turret_action"),
    row<get_on_turret_action>("get_on_turret_action"),
    row<release_turret_action>("release_turret_action"),
    row<attack_from_turret_action>("attack_from_turret_action"),
    row<turret_destroy_cover_action>("turret_destroy_cover_action"),
    row<hold_position_at_turret_action>("hold_position_at_turret_action"),
    row<prepare_raid_action>("prepare_raid_action"),
    row<defensive_combat_cover_action>("defensive_combat_cover_action"),
    row<defensive_combat_hide_action>("defensive_combat_hide_action"),
    row<combat_support_action>("combat_support_action"),
    row<combat_support_cover_action>("combat_support_cover_action"),
    row<defensive_combat_go_to_cover_action>("defensive_combat_go_to_cover_action"),
    row<path_to_melee_range_action>("path_to_melee_range_action"),
    row<circle_melee_target_action>("circle_melee_target_action"),
    row<move_to_melee_range_action>("move_to_melee_range_action"),
    row<melee_action>("melee_action"),
    row<melee_block_action>("melee_block_action"),
    row<melee_stay_in_cover_action>("melee_stay_in_cover_action"),
    row<melee_vehicle_action>("melee_vehicle_action"),
    row<path_to_melee_vehicle_action>("path_to_melee_vehicle_action"),
    row<circle_vehicle_target_dead_rule>("circle_vehicle_target_dead_rule"),
    row<follow_leader_action>("follow_leader_action"),
    row<watch_leader_action>("watch_leader_action"),
    row<passenger_of_squadmate_action>("passenger_of_squadmate_action"),
    row<passenger_action>("passenger_action"),
    row<wait_for_squad_action>("wait_for_squad_action"),
    row<wait_for_squad_vehicle_action>("wait_for_squad_vehicle_action"),
    row<wait_for_bodyguards_action>("wait_for_bodyguards_action"),
    row<wait_bodyguards_vehicle_action>("wait_bodyguards_vehicle_action"),
    row<move_with_human_action>("move_with_human_action"),
    row<ride_with_human_action>("ride_with_human_action"),
    row<convoy_action>("convoy_action"),
    row<leave_convoy_action>("leave_convoy_action"),
    row<defend_human_rule>("defend_human_rule"),
    row<move_with_human_unarmed_rule>("move_with_human_unarmed_rule"),
    row<drive_to_human_rule>("drive_to_human_rule"),
    row<escort_vehicle_action>("escort_vehicle_action"),
    row<escort_simulated_vehicle_action>("escort_simulated_vehicle_action"),
    row<follow_escort_simulated_rule>("follow_escort_simulated_rule"),
    row<default_reinforcement_action>("default_reinforcement_action"),
    row<reinforcement_vehicle_rule>("reinforcement_vehicle_rule"),
    row<follow_to_activity_area>("follow_to_activity_area"),
    row<custom_animation_action>("custom_animation_action"),
    row<custom_look_at_action>("custom_look_at_action"),
    row<custom_turn_animate_action>("custom_turn_animate_action"),
    row<custom_activity_intro_action>("custom_activity_intro_action"),
    row<custom_watch_player_action>("custom_watch_player_action"),
    row<custom_trapped_action>("custom_trapped_action"),
    row<custom_rescued_action>("custom_rescued_action"),
    row<tied_up_action>("tied_up_action"),
    row<vehicle_hostage_action>("vehicle_hostage_action"),
    row<custom_follow_wounded>("custom_follow_wounded"),
    row<coot_ramble_action>("coot_ramble_action"),
    row<tech_upgrade_response>("tech_upgrade_response"),
    row<drop_off_vehicle_action>("drop_off_vehicle_action"),
    row<vururedo_lookout_action>("vururedo_lookout_action"),
    row<saboteur_goto_action>("saboteur_goto_action"),
    row<saboteur_bomb_action>("saboteur_bomb_action"),
    row<terrorize_goto_action>("terrorize_goto_action"),
    row<terrorize_action>("terrorize_action"),
    row<despawn_at_object_action>("despawn_at_object_action"),
    row<building_despawn_action>("building_despawn_action"),
    row<despawn_ped_network_action>("despawn_ped_network_action"),
    row<default_despawn_action>("default_despawn_action"),
    row<retreat_despawn_action>("retreat_despawn_action"),
    row<retreat_unarmed_despawn_action>("retreat_unarmed_despawn_action"),
    row<flee_despawn_action>("flee_despawn_action"),
    row<despawn_flyer_action>("despawn_flyer_action"),
    row<drive_despawn_road_action>("drive_despawn_road_action"),
    row<drive_despawn_action>("drive_despawn_action"),
    row<passenger_despawn_action>("passenger_despawn_action"),
    row<escape_on_road_player_action>("escape_on_road_player_action"),
    row<default_escape_player_action>("default_escape_player_action"),
    row<bureaucrat_escape_rule>("bureaucrat_escape_rule"),
    row<goto_vehicle_action>("goto_vehicle_action"),
    row<enter_vehicle_action>("enter_vehicle_action"),
    row<get_out_of_vehicle_action>("get_out_of_vehicle_action"),
    row<goto_with_vehicle_action>("goto_with_vehicle_action"),
    row<goto_with_flyer_action>("goto_with_flyer_action"),
    row<chase_target_in_vehicle_action>("chase_target_in_vehicle_action"),
    row<chase_target_hold_position_action>("chase_target_hold_position_action"),
    row<chase_target_with_fixed_turret>("chase_target_with_fixed_turret"),
    row<chase_target_with_manned_turret>("chase_target_with_manned_turret"),
    row<chase_target_with_flying_turret>("chase_target_with_flying_turret"),
    row<smash_building_action>("smash_building_action"),
    row<acquire_visual_in_vehicle_action>("acquire_visual_in_vehicle_action"),
    row<pwn_in_tank_action>("pwn_in_tank_action"),
    row<retreat_def_perimeter_vehicle_rule>("retreat_def_perimeter_vehicle_rule"),
    row<man_turret_in_vehicle_action>("man_turret_in_vehicle_action"),
    row<drive_for_manned_turret_action>("drive_for_manned_turret_action"),
    row<man_flyer_action>("man_flyer_action"),
    row<loiter_flyer_action>("loiter_flyer_action"),
    row<wait_for_passengers_action>("wait_for_passengers_action"),
    row<wait_passenger_clear_action>("wait_passenger_clear_action"),
    row<drop_off_passengers_action>("drop_off_passengers_action"),
    row<get_back_on_navmesh_action>("get_back_on_navmesh_action"),
    row<pull_off_road_action>("pull_off_road_action"),
    row<fodder_action>("fodder_action"),
    row<idle_action>("idle_action"),
    row<idle_vehicle_action>("idle_vehicle_action"),
    row<idle_sam_action>("idle_sam_action"),
    row<get_up_action>("get_up_action"),
    row<go_prone_action>("go_prone_action"),
    row<scramble_to_feet_action>("scramble_to_feet_action"),
    row<salute_action>("salute_action"),
    row<move_out_of_way_action>("move_out_of_way_action"),
    row<enter_building_action>("enter_building_action"),
    row<leave_building_action>("leave_building_action"),
    row<search_building_action>("search_building_action"),
    row<search_get_external_location>("search_get_external_location"),
    row<search_external_area_action>("search_external_area_action"),
    row<search_wait_for_ally_action>("search_wait_for_ally_action"),
    row<watch_area_action>("watch_area_action"),
    row<accompany_search_action>("accompany_search_action"),
    row<search_from_cover_action>("search_from_cover_action"),
    row<search_cover_stepout_action>("search_cover_stepout_action"),
    row<go_to_guard_post_action>("go_to_guard_post_action"),
    row<default_guard_action>("default_guard_action"),
    row<guard_at_post_action>("guard_at_post_action"),
    row<guard_at_post_scan_action>("guard_at_post_scan_action"),
    row<guard_at_post_animate_action>("guard_at_post_animate_action"),
    row<default_guard_rule>("default_guard_rule"),
    row<guard_from_turret_action>("guard_from_turret_action"),
    row<guard_from_vehicle_action>("guard_from_vehicle_action"),
    row<guard_examine_vehicle_action>("guard_examine_vehicle_action"),
    row<roadblock_vehicle_rule>("roadblock_vehicle_rule"),
    row<roadblock_guard_rule>("roadblock_guard_rule"),
    row<default_patrol_action>("default_patrol_action"),
    row<patrol_check_in_action>("patrol_check_in_action"),
    row<patrol_in_vehicle_action>("patrol_in_vehicle_action"),
    row<lead_convoy_patrol_action>("lead_convoy_patrol_action"),
    row<drive_on_rail_enter_rule>("drive_on_rail_enter_rule"),
    row<drive_on_rail_wait_action>("drive_on_rail_wait_action"),
    row<drive_on_rail_rule>("drive_on_rail_rule"),
    row<shoot_rail_rule>("shoot_rail_rule"),
    row<passenger_rail_rule>("passenger_rail_rule"),
    row<catch_breath_action>("catch_breath_action"),
    row<battle_cry_action>("battle_cry_action"),
    row<point_out_enemy_action>("point_out_enemy_action"),
    row<react_to_enemy_action>("react_to_enemy_action"),
    row<react_watch_action>("react_watch_action"),
    row<surprised_by_projectile_action>("surprised_by_projectile_action"),
    row<drove_off_civilian_action>("drove_off_civilian_action"),
    row<react_vehicle_commandeered>("react_vehicle_commandeered"),
    row<react_cower_rule>("react_cower_rule"),
    row<react_bomb_rule>("react_bomb_rule"),
    row<return_taunt_action>("return_taunt_action"),
    row<react_to_taunt_action>("react_to_taunt_action"),
    row<flee_from_taunt_action>("flee_from_taunt_action"),
    row<watch_raid_end_action>("watch_raid_end_action"),
    row<celebrate_raid_end_action>("celebrate_raid_end_action"),
    row<approach_raid_area_action>("approach_raid_area_action"),
    row<react_killed_enemy_action>("react_killed_enemy_action"),
    row<examine_disturbance_action>("examine_disturbance_action"),
    row<find_disturbance_action>("find_disturbance_action"),
    row<look_at_disturbance_action>("look_at_disturbance_action"),
    row<accompany_investigation_action>("accompany_investigation_action"),
    row<go_to_corpse_action>("go_to_corpse_action"),
    row<examine_corpse_action>("examine_corpse_action"),
    row<move_away_from_mine_action>("move_away_from_mine_action"),
    row<examine_mine_action>("examine_mine_action"),
};

// Shared by the construct and ownership functions, so both agree on which names this table holds.
// The result points into the constant table and stays valid for the whole run, whatever is built
// or released.
const behaviour_row* find(const char* class_name) {
  if (!class_name) return nullptr;
  // A linear scan with an exact, case-sensitive compare: "Melee_Action" does not find
  // "melee_action". The first match wins, so a second row with the same name would never be
  // reached by name, though the release loop would still visit it.
  for (const behaviour_row& r : BEHAVIOURS)
    if (strcmp(r.class_name, class_name) == 0) return &r;
  return nullptr;
}

}  // namespace

// Switches the source the registry draws behaviours from. Turning it off only passes null to the
// registry; this function itself destroys nothing, as that is the work of
// ai_behaviour_rows_release.
void ai_behaviour_rows_enable(bool on) {
  // Static because the registry is given its address: a local would be gone once this function
  // returned. Being one constant object, it also gives the same pointer every time the rows are
  // enabled.
  static const ai_behaviour_source source{ai_behaviour_row_construct, ai_behaviour_rows_release};
  ai_action_registry_set_behaviours(on ? &source : nullptr);
}

// Entry point the registry calls through the source set above. It builds at most one object per
// call, and for the templated rows repeated calls with one name return the same object until the
// rows are released.
ai_action* ai_behaviour_row_construct(const char* class_name) {
  const behaviour_row* r = find(class_name);
  // A name found here is settled here: the civilian table is not asked, so if both held the same
  // name this table's class would be used.
  if (r) return r->make();
  // Reached for a name this table lacks and also for a null name, since find() answers null for
  // both. The civilian lookup therefore gives the final answer, including the answer for a name
  // nobody owns.
  return ai_civilian_row_construct(class_name);
}

// Asks the same two tables in the same order as the construct function but builds nothing, so it
// can be used to probe a name without side effects. A further source of rows has to be added to
// both functions, or a row could be constructed while being reported as not owned.
bool ai_behaviour_row_owned(const char* class_name) {
  return find(class_name) != nullptr || ai_civilian_row_owned(class_name);
}

// Counterpart of construction for all the sources it can draw on. Pointers obtained from the
// templated rows are dead afterwards, so nothing may go on using them, including plans that still
// refer to those actions. Constructing again later is allowed and starts with new objects.
void ai_behaviour_rows_release() {
  // Walks every row, whether or not it was ever built, relying on reset() being harmless for an
  // empty slot. The cover rows have a null `release` and are skipped, which is why the null test
  // is needed before the call.
  for (const behaviour_row& r : BEHAVIOURS)
    if (r.release) r.release();
  // Makes up for the cover rows skipped by the loop: their objects live in the cover module, and
  // one call covers that module instead of one call for each of the eleven rows.
  cover_actions_release();
  // The civilian rows can be built through ai_behaviour_row_construct too, so they have to be
  // released along with the table above; otherwise they would outlive a release the registry asked
  // for.
  ai_civilian_rows_release();
}
