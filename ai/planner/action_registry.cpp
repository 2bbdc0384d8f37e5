/*
 * Turns a constant table of planner rows into live action and rule objects held in ai_actions().
 * ai_action_registry_build constructs them in table order: two classes made here, then for each
 * later row an object from the installed behaviour source or, failing that, a placeholder. That
 * order ties the code together, because a row's index is also its object's position in
 * ai_actions() and its place in a cost override array. A behaviour source has to be set before the
 * build, and ai_action_registry_release takes the objects down again so that another build can
 * run.
 */
#include "ai/planner/action_registry.h"

#include <cstring>
#include <optional>

#include "ai/planner/move_actions.h"
#include "base/message.h"

namespace {

// Shorthand for the phases column of ROWS, which keeps each row on one line. Both placeholder
// constructors merge that column into the object's flags. A row with E alone, such as
// watch_leader_action, gets the enter flag without the exit flag; idle_action has both and
// saboteur_goto_action, with 0, has neither.
constexpr uint8_t E = AI_ACTION_HAS_ENTER;
// In the rows below, each bit list is preceded by its count, and the count is typed by hand. A bit
// added to a list takes effect only when its count is raised too. In idle_action, 7 stands before
// the precondition bits 9 47 58 136 137 145 153, and 2 before the effect bits 67 and 76. Inserting
// or moving a row changes the index of the rows after it, and with it the place those rows have in
// a cost override array.
constexpr uint8_t X = AI_ACTION_HAS_EXIT;

// Registry order. The bits of "on its feet and free of vehicles, cover, action nodes, props,
// turrets and convoys" (9 47 58 136 137 145 153) are written out in every row that needs them.
// clang-format off
const ai_action_row ROWS[AI_ACTION_ROWS] = {
    {"move_to_location_action", "move to location", AI_ROW_ACTION, E | X, 5, 6, {47, 58, 136, 137, 145, 153}, 1, {154}},
    {"drive_to_location_action", "drive to location", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 1, {154}},
    {"custom_animation_action", "custom animation", AI_ROW_ACTION, E | X, 100, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {155}},
    {"custom_trapped_action", "custom: trapped", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"custom_rescued_action", "custom: rescued", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"vururedo_lookout_action", "custom: lookout", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"custom_look_at_action", "custom: look at", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"custom_turn_animate_action", "custom: turn animate", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"custom_activity_intro_action", "custom: activity intro", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"custom_follow_wounded", "custom: follow wounded", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {156}},
    {"saboteur_goto_action", "saboteur goto", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {157}},
    {"saboteur_bomb_action", "saboteur bomb", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {7, 9, 47, 58, 136, 137, 145, 153, 157}, 1, {156}},
    {"terrorize_goto_action", "terrorize goto", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {159}},
    {"terrorize_action", "terrorize", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 10, {0, 2, 9, 47, 58, 136, 137, 145, 153, 159}, 1, {158}},
    {"coot_ramble_action", "coot ramble", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {134}, 1, {156}},
    {"tied_up_action", "tied up", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {146}},
    {"vehicle_hostage_action", "vehicle hostage", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {146}},
    {"tech_upgrade_response", "tech upgrade response", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 0, {}, 1, {156}},
    {"drop_off_vehicle_action", "drop off vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {113}},
    {"custom_watch_player_action", "custom watch player", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {127}},
    {"despawn_flyer_action", "despawn flyer", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {70}},
    {"despawn_at_object_action", "despawn at object", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"building_despawn_action", "building despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"despawn_ped_network_action", "despawn ped network", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"default_despawn_action", "default despawn", AI_ROW_ACTION, E, 10000, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"retreat_despawn_action", "retreat despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 10, {0, 2, 9, 14, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"retreat_unarmed_despawn_action", "retreat unarmed despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"flee_despawn_action", "flee despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 1, {70}},
    {"drive_despawn_road_action", "drive road despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {70}},
    {"drive_despawn_action", "drive despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {70}},
    {"passenger_despawn_action", "passenger despawn", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {70}},
    {"escape_on_road_player_action", "escape road player action", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {142}},
    {"default_escape_player_action", "default escape player action", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {142}},
    {"bureaucrat_escape_rule", "bureaucrat escape in vehicle", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {142}, 1, {120}},
    {"follow_leader_action", "follow leader", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {39}},
    {"watch_leader_action", "watch leader", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 0, {}, 1, {39}},
    {"passenger_of_squadmate_action", "follow squadmate vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 2, {39, 54}},
    {"passenger_action", "passenger", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 0, {}, 1, {52}},
    {"wait_for_squad_action", "wait for squad", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {40}},
    {"wait_for_squad_vehicle_action", "wait for squad vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {40}},
    {"wait_for_bodyguards_action", "wait for bodyguards", AI_ROW_ACTION, E, 1000, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {150}},
    {"wait_bodyguards_vehicle_action", "wait bodyguards vehicle", AI_ROW_ACTION, E, 1000, 1, {49}, 1, {150}},
    {"move_with_human_action", "move with human", AI_ROW_ACTION, E | X, 10000, 8, {9, 35, 47, 58, 136, 137, 145, 153}, 1, {33}},
    {"ride_with_human_action", "ride with human", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {33}},
    {"convoy_action", "convoy", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 5, {9, 49, 58, 136, 137}, 1, {148}},
    {"leave_convoy_action", "leave convoy", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 0, {}, 1, {153}},
    {"defend_human_rule", "defend human rule", AI_ROW_RULE, 0, 0, 2, {0, 2}, 1, {35}},
    {"move_with_human_unarmed_rule", "/w human unarmed rule", AI_ROW_RULE, 0, 10000, 0, {}, 1, {35}},
    {"drive_to_human_rule", "drive to human", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {50}, 1, {33}},
    {"escort_vehicle_action", "escort vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 2, {33, 149}},
    {"escort_simulated_vehicle_action", "escort simulated vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {149}},
    {"follow_escort_simulated_rule", "follow simulated rule", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {39}, 1, {149}},
    {"go_to_guard_post_action", "go to guard post", AI_ROW_ACTION, E, 1000, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {36}},
    {"guard_at_post_action", "guard at post", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {4, 9, 36, 47, 58, 136, 137, 145, 153}, 1, {31}},
    {"default_guard_action", "default guard", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {4, 9, 36, 47, 58, 136, 137, 145, 153}, 1, {37}},
    {"guard_from_turret_action", "guard from turret", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {144}, 1, {31}},
    {"guard_at_post_scan_action", "guard at post scan", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {4, 9, 36, 47, 58, 136, 137, 145, 153}, 1, {31}},
    {"guard_at_post_animate_action", "guard at post animate", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {4, 9, 36, 47, 58, 136, 137, 145, 153}, 1, {31}},
    {"guard_from_vehicle_action", "guard from vehicle", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {31}},
    {"guard_examine_vehicle_action", "guard examine vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {31}},
    {"default_guard_rule", "default guard rule", AI_ROW_RULE, 0, 5000, 1, {37}, 1, {31}},
    {"roadblock_vehicle_rule", "roadblock vehicle rule", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {49}, 1, {32}},
    {"roadblock_guard_rule", "roadblock guard rule", AI_ROW_RULE, 0, 100000, 1, {31}, 1, {32}},
    {"examine_disturbance_action", "examine disturbance loc", AI_ROW_ACTION, E | X, 1000, 10, {4, 9, 18, 19, 47, 58, 136, 137, 145, 153}, 1, {91}},
    {"find_disturbance_action", "find disturbance loc", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {4, 9, 18, 47, 58, 136, 137, 145, 153}, 1, {19}},
    {"look_at_disturbance_action", "look at disturbance", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 47, 136, 137, 145, 153}, 1, {18}},
    {"accompany_investigation_action", "accompany investigation", AI_ROW_ACTION, E | X, 1000, 9, {4, 9, 18, 47, 58, 136, 137, 145, 153}, 1, {94}},
    {"go_to_corpse_action", "go to corpse", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {96}},
    {"examine_corpse_action", "examine corpse", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 47, 58, 96, 136, 137, 145, 153}, 1, {97}},
    {"move_away_from_mine_action", "move away from mine", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {98}},
    {"examine_mine_action", "examine mine", AI_ROW_ACTION, E, 200, 8, {9, 47, 58, 98, 136, 137, 145, 153}, 1, {99}},
    {"idle_action", "idle", AI_ROW_ACTION, E | X, 200, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {67, 76}},
    {"idle_vehicle_action", "idle_vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 2, {67, 76}},
    {"idle_sam_action", "sam idle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {67, 76}},
    {"get_up_action", "get up", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {47, 58, 136, 137, 145, 153}, 1, {9}},
    {"go_prone_action", "go prone", AI_ROW_ACTION, E, 200, 6, {47, 58, 136, 137, 145, 153}, 1, {8}},
    {"scramble_to_feet_action", "scramble to feet", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {47, 58, 136, 137, 145, 153}, 1, {9}},
    {"enter_building_action", "enter building", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {13}},
    {"leave_building_action", "leave building", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {14}},
    {"move_out_of_way_action", "move", AI_ROW_ACTION, E | X, 10, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {75}},
    {"salute_action", "salute", AI_ROW_ACTION, E | X, 100, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {77}},
    {"default_patrol_action", "default patrol", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {38}},
    {"patrol_check_in_action", "patrol check in", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {38}},
    {"patrol_in_vehicle_action", "patrol vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 1, {38}},
    {"drive_on_rail_wait_action", "vrail wait ", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 1, {141}},
    {"drive_on_rail_enter_rule", "vrail enter", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {49}, 1, {141}},
    {"drive_on_rail_rule", "vrail drive", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 2, {38, 49}, 1, {141}},
    {"shoot_rail_rule", "shoot rail", AI_ROW_RULE, 0, 0, 1, {46}, 1, {51}},
    {"passenger_rail_rule", "passenger rail", AI_ROW_RULE, 0, 100000, 1, {54}, 1, {51}},
    {"lead_convoy_patrol_action", "lead convoy", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 5, {9, 49, 58, 136, 137}, 1, {147}},
    {"catch_breath_action", "catch breath", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {47, 58, 136, 137, 145, 153}, 1, {68}},
    {"battle_cry_action", "battle cry", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 4, {9, 58, 136, 153}, 1, {69}},
    {"point_out_enemy_action", "point out enemy", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 137, 153}, 1, {69}},
    {"react_to_enemy_action", "react to enemy", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 2, {9, 58}, 1, {69}},
    {"react_watch_action", "react - watch", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {9}, 2, {69, 73}},
    {"surprised_by_projectile_action", "surprised by projectile", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 0, {}, 1, {69}},
    {"drove_off_civilian_action", "drove off civilian", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 137, 153}, 1, {69}},
    {"react_vehicle_commandeered", "react - commandeered", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {47}, 1, {69}},
    {"react_cower_rule", "cower = react", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {124}, 1, {69}},
    {"react_bomb_rule", "react bomb", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {123}, 1, {69}},
    {"return_taunt_action", "return taunt", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {72}},
    {"react_to_taunt_action", "react to taunt", AI_ROW_ACTION, E | X, 2100, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {72}},
    {"flee_from_taunt_action", "flee from taunt", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 0, {}, 1, {72}},
    {"watch_raid_end_action", "watch raid end", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 47, 58, 74, 136, 137, 145, 153}, 1, {71}},
    {"celebrate_raid_end_action", "celebrate raid end", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {9, 47, 58, 74, 136, 137, 145, 153}, 1, {71}},
    {"approach_raid_area_action", "approach raid area", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {74}},
    {"react_killed_enemy_action", "react - killed enemy", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {69}},
    {"default_reinforcement_action", "default reinforcement", AI_ROW_ACTION, E, 16000, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {41}},
    {"reinforcement_vehicle_rule", "reinforcement vehicle rule", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {50}, 1, {41}},
    {"follow_to_activity_area", "follow to activity area", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {39}, 1, {41}},
    {"search_building_action", "search building", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {4, 9, 18, 47, 58, 136, 137, 145, 153}, 1, {92}},
    {"search_get_external_location", "search get ext location", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 9, {4, 9, 14, 18, 47, 136, 137, 145, 153}, 1, {92}},
    {"search_external_area_action", "search area", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {4, 9, 14, 47, 58, 136, 137, 145, 153}, 1, {92}},
    {"search_wait_for_ally_action", "search wait for backup", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {4, 9, 14, 47, 58, 136, 137, 145, 153}, 1, {92}},
    {"watch_area_action", "watch area", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {0, 2, 9, 18, 36, 47, 58}, 1, {93}},
    {"accompany_search_action", "accompany search", AI_ROW_ACTION, E | X, 100, 9, {4, 9, 18, 47, 58, 136, 137, 145, 153}, 1, {95}},
    {"search_from_cover_action", "search from cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {64}, 1, {92}},
    {"search_cover_stepout_action", "search cover stepout", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 3, {0, 2, 60}, 1, {64}},
    {"dive_action", "dive", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {116, 118}},
    {"evade_action", "evade", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {116, 118}},
    {"stay_down_action", "stay down", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {8, 47, 58, 136, 137, 145, 153}, 1, {116}},
    {"duck_into_building_action", "duck into building", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {118}},
    {"fall_back_to_human_action", "fall back to human", AI_ROW_ACTION, E | X, 500, 8, {9, 35, 47, 58, 136, 137, 145, 153}, 1, {34}},
    {"flee_to_defensive_cover_rule", "defensive cover rule", AI_ROW_RULE, 0, 0, 1, {16}, 1, {120}},
    {"run_around_panicked_action", "shake off projectile", AI_ROW_ACTION, E | X, 10000, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {114}},
    {"on_fire_roll_action", "on fire roll", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {47, 58, 136, 137, 145, 153}, 1, {115}},
    {"on_fire_panic_action", "on fire panic", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {115}},
    {"flee_action", "flee!", AI_ROW_ACTION, E | X, 10000, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 5, {108, 119, 120, 122, 123}},
    {"flee_building_action", "flee building", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {14, 121}},
    {"flee_to_defensive_cover_action", "flee to defensive cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {15}},
    {"take_defensive_cover_action", "take defensive cover", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 15, 47, 136, 137, 145, 153}, 3, {16, 119, 122}},
    {"leave_demolition_area_action", "leave demolition area", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 14, 58, 136, 137, 145, 153}, 1, {126}},
    {"leave_demolition_vehicle_action", "lv. demo vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 0, {}, 1, {126}},
    {"flee_to_safe_building_action", "flee to safe building", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {13, 17}},
    {"hide_in_safe_building_action", "hide in safe building", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 4, {17, 47, 136, 145}, 2, {109, 120}},
    {"flee_in_vehicle_action", "flee in vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 2, {120, 123}},
    {"flee_in_vehicle_xtreme_action", "flee in vehicle xtreme", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {108}},
    {"cower_action", "cower", AI_ROW_ACTION, E | X, 100000, 6, {47, 58, 136, 137, 145, 153}, 1, {124}},
    {"cower_incoming_action", "cower incoming", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {47, 58, 136, 137, 145, 153}, 1, {124}},
    {"surrender_action", "surrender", AI_ROW_ACTION, E | X, 100000, 7, {6, 47, 58, 136, 137, 145, 153}, 1, {125}},
    {"go_into_safehouse_action", "go into safehouse", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {151}},
    {"fetal_position_action", "fetal position", AI_ROW_ACTION, 0, 100000, 0, {}, 1, {10}},
    {"fled_building_rule", "fled building = safety", AI_ROW_RULE, 0, 5000, 1, {121}, 2, {120, 122}},
    {"confront_civilian_guard_action", "confront guard", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 137, 153}, 1, {101}},
    {"confront_civilian_wait_action", "confront wait", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 103, 136, 137, 153}, 1, {102}},
    {"confront_civilian_accompany_action", "confront accompany", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {103}, 1, {101}},
    {"confront_civilian_first_moving_action", "confront 1st moving", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {101}},
    {"confront_civilian_first_warning_action", "confront 1st warning", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 102, 136, 137, 153}, 1, {101}},
    {"confront_civilian_warning_shot_action", "confront 3rd warning", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 102, 136, 137, 153}, 1, {101}},
    {"confront_civilian_kill_action", "confront kill", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 7, {9, 47, 58, 102, 136, 137, 153}, 1, {101}},
    {"confront_civilian_goto_action", "confront goto", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {103}},
    {"confront_civilian_dont_goto_rule", "confront don't goto", AI_ROW_RULE, 0, 3000, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {103}},
    {"confront_civilian_beatdown_rule", "melee = beatdown", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {79}, 1, {101}},
    {"threaten_civilian_from_turret_action", "threaten from turret", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 1, {144}, 1, {104}},
    {"threaten_civilian_default_action", "threaten default", AI_ROW_ACTION, E, 2000, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {104}},
    {"threaten_civilian_watch_action", "threaten watch", AI_ROW_ACTION, E, 2000, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {105}},
    {"beat_civilian_action", "beat civilian action", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 25, 47, 58, 136, 137, 145, 153}, 1, {106}},
    {"threaten_civilian_warning_shot_action", "threaten warning shot", AI_ROW_ACTION, E, 10000, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {106}},
    {"order_civilian_to_knees_action", "order civ to knees", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {29}},
    {"move_to_execution_position_action", "move to execution pos", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {28}},
    {"execute_civilian_action", "execute civilian action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {106}},
    {"demand_civilian_id_action", "demand civ ID", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {29}},
    {"move_to_check_civilian_id_action", "move to check civ ID", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {28}},
    {"check_civilian_id_action", "check civ ID", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {106}},
    {"taunt_civilian_action", "taunt civilian", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {111}},
    {"taunt_player_action", "taunt player", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {110}},
    {"taunt_enemy_running_action", "taunt enemy run", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {112}},
    {"go_to_believed_location_action", "go to believed location", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {23}},
    {"go_to_ally_with_los_action", "go to ally with LOS", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {23}},
    {"cover_last_location_action", "cover last location", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {0, 2, 62, 136, 137, 153}, 1, {23}},
    {"guard_last_location_action", "guard last location", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {27}},
    {"guard_last_location_rule", "guard last loc. rule", AI_ROW_RULE, 0, 4000, 1, {27}, 1, {23}},
    {"attack_action", "attack", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {78}},
    {"go_to_cover_action", "go to cover", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {4, 9, 47, 136, 137, 145, 153}, 1, {59}},
    {"leave_cover_action", "leave cover", AI_ROW_ACTION, E, 100, 0, {}, 1, {58}},
    {"attack_cover_action", "attack from cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {0, 2, 62, 136, 137, 153}, 1, {78}},
    {"reload_cover_action", "reload in cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 2, {2, 61}, 2, {0, 1}},
    {"attack_defensive_cover_action", "attack /w def. cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 3, {0, 2, 59}, 1, {78}},
    {"reload_defensive_cover_action", "reload /w def. cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 2, {2, 59}, 2, {0, 1}},
    {"cover_step_in_action", "cover step in", AI_ROW_ACTION, E, 20, 1, {60}, 1, {61}},
    {"cover_step_out_action", "cover step out", AI_ROW_ACTION, E, 20, 1, {60}, 1, {62}},
    {"transition_to_cover_action", "transition to cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 59, 136, 137, 145, 153}, 2, {60, 61}},
    {"cover_switch_stance_action", "cover switch stance", AI_ROW_ACTION, E, 20, 1, {61}, 1, {63}},
    {"dodge_cover_action", "dodge cover", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 1, {61}, 2, {82, 117}},
    {"draw_firearm_action", "draw firearm", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 4, {9, 47, 137, 145}, 1, {2}},
    {"draw_melee_action", "draw melee weapon", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 47, 136, 137, 145, 153}, 1, {3}},
    {"holster_weapon_action", "holster weapon", AI_ROW_ACTION, E, 50, 0, {}, 1, {7}},
    {"drop_weapon_action", "drop weapon", AI_ROW_ACTION, 0, 100000, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {6}},
    {"reload_weapon_action", "reload weapon", AI_ROW_ACTION, E | X, 4000, 8, {2, 9, 47, 58, 136, 137, 145, 153}, 2, {0, 1}},
    {"firearm_effective_rule", "firearm effective rule", AI_ROW_RULE, 0, 0, 2, {0, 2}, 1, {4}},
    {"melee_effective_rule", "melee effective rule", AI_ROW_RULE, 0, 0, 1, {3}, 1, {4}},
    {"fall_back_action", "fall back", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {2, 9, 47, 136, 137, 145, 153}, 1, {84}},
    {"advance_action", "advance", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {2, 9, 47, 58, 136, 137, 145, 153}, 1, {83}},
    {"partial_advance_action", "partial advance", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {2, 9, 47, 58, 136, 137, 145, 153}, 1, {83}},
    {"advance_using_cover_action", "advance using cover", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 9, {2, 9, 47, 59, 60, 136, 137, 145, 153}, 1, {83}},
    {"fall_back_in_building_action", "fall back building", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 47, 136, 137, 145, 153}, 1, {84}},
    {"retreat_defensive_perimeter_building_action", "retreat def building", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {152}},
    {"retreat_defensive_perimeter_default_action", "retreat def default", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {152}},
    {"follow_to_defensive_perimeter_rule", "follow to def perimeter", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {39}, 1, {152}},
    {"path_to_melee_range_action", "path to melee range", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {25}},
    {"circle_melee_target_action", "circle melee target", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {25}},
    {"move_to_melee_range_action", "move to melee range", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {25}},
    {"melee_action", "melee", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 25, 47, 58, 136, 137, 145, 153}, 1, {79}},
    {"melee_block_action", "melee block", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {9, 25, 47, 58, 136, 137, 145, 153}, 1, {79}},
    {"melee_stay_in_cover_action", "melee stay in cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 2, {3, 61}, 1, {81}},
    {"melee_vehicle_action", "melee vs. vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 26, 47, 58, 136, 137, 145, 153}, 1, {80}},
    {"path_to_melee_vehicle_action", "path to melee vehicle", AI_ROW_ACTION, 0, 1000, 8, {3, 9, 47, 58, 136, 137, 145, 153}, 1, {26}},
    {"circle_vehicle_target_dead_rule", "circle vehicle = dead target", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 9, {4, 9, 25, 47, 58, 136, 137, 145, 153}, 1, {78}},
    {"attack_grenade_direct_action", "attack grenade direct", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {84, 85}},
    {"attack_grenade_cover_action", "attack grenade from cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {61}, 1, {85}},
    {"place_bomb_action", "place bomb", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {9, 47, 58, 87, 136, 137, 145, 153}, 1, {86}},
    {"goto_enemy_to_place_bomb_action", "place bomb goto", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {87}},
    {"grenade_kills_enemy_rule", "grenade kills enemy rule", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {85}, 1, {78}},
    {"bomb_kills_enemy_rule", "bomb kills enemy rule", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {86}, 1, {78}},
    {"go_to_turret_action", "go to turret", AI_ROW_ACTION, E, 200, 6, {9, 47, 58, 136, 137, 153}, 1, {143}},
    {"get_on_turret_action", "get on turret", AI_ROW_ACTION, E, 50, 8, {7, 9, 47, 58, 136, 137, 143, 153}, 1, {144}},
    {"release_turret_action", "release turret", AI_ROW_ACTION, 0, 10, 0, {}, 1, {145}},
    {"attack_from_turret_action", "attack turret", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {144}, 2, {24, 78}},
    {"turret_destroy_cover_action", "turret destroy cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 0, {}, 1, {23}},
    {"hold_position_at_turret_action", "hold position turret", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {144}, 1, {23}},
    {"prepare_raid_action", "prepare for raid", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {0, 2, 62, 136, 137, 153}, 1, {24}},
    {"defensive_combat_cover_action", "guard look from cover", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 6, {0, 2, 62, 136, 137, 153}, 1, {24}},
    {"defensive_combat_hide_action", "guard hide in cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 61, 136, 137, 145, 153}, 1, {24}},
    {"combat_support_action", "combat support", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {88}},
    {"combat_support_cover_action", "combat support cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 62, 136, 137, 145, 153}, 1, {88}},
    {"defensive_combat_go_to_cover_action", "def. go to cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {2, 9, 47, 136, 137, 145, 153}, 1, {59}},
    {"dodge_sideways_anim_action", "dodge sideways anim", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {82, 117}},
    {"dodge_run_anim_action", "dodge run anim", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {82, 117}},
    {"dodge_sideways_noanim_action", "dodge sideways noanim", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {82, 117}},
    {"dodge_run_noanim_action", "dodge run noanim", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {82, 117}},
    {"shield_cover_action", "dodge shield cover", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {82, 117}},
    {"spin_deflect_action", "spin deflect", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {82, 117}},
    {"hold_position_action", "hold position", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {21}},
    {"hold_position_cover_action", "hold in cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 10, {0, 2, 9, 47, 60, 62, 136, 137, 145, 153}, 1, {21}},
    {"sidestep_action", "sidestep", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 58, 136, 137, 145, 153}, 1, {21}},
    {"hold_stairwell_cover_action", "stairwell cover", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 9, {0, 2, 9, 47, 62, 136, 137, 145, 153}, 1, {22}},
    {"grenade_flushes_out_enemy_rule", "grenade = flush out", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {85}, 1, {21}},
    {"hold_stairwell_rule", "stairwell = flush out", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {22}, 1, {21}},
    {"stairwell_acquire_rule", "stairwell = acquire", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {22}, 1, {23}},
    {"do_action_node_action", "do action node", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 47, 58, 134, 145, 153}, 1, {133}},
    {"goto_action_node_action", "goto action node", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 145, 153}, 1, {135}},
    {"enter_action_node_action", "enter action node", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 47, 58, 135, 145, 153}, 1, {134}},
    {"exit_action_node_action", "exit action node", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 5, {9, 47, 58, 145, 153}, 1, {136}},
    {"greet_npc_action", "greet npc action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {128, 130}},
    {"greet_player_action", "greet player action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {128, 130}},
    {"mutter_player_action", "mutter player action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {128, 130}},
    {"say_ambient_line_action", "say ambient line action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {128, 130}},
    {"unstick_action", "unstick", AI_ROW_ACTION, E, 1, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {11}},
    {"yell_at_vehicle_action", "yell at vehicle action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 2, {128, 130}},
    {"gawk_action", "gawk", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 145, 153}, 1, {138}},
    {"gawk_vehicle_action", "gawk in vehicle", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {138}},
    {"drop_ambient_prop_action", "drop ambient prop", AI_ROW_ACTION, E | X, 10, 6, {9, 47, 58, 136, 145, 153}, 1, {137}},
    {"amb_viz_drive_by_action", "amb viz drive by action", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {100}},
    {"amb_viz_dump_civ_action", "amb viz dump civilian", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {100}},
    {"amb_viz_civ_be_dumped_action", "amb viz civ be dumped", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {100}},
    {"amb_viz_fly_by_action", "amb viz fly by action", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {50}, 1, {100}},
    {"amb_viz_harass_player_action", "amb viz harass player", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 58, 136, 137, 145, 153}, 1, {100}},
    {"flee_restricted_region_action", "flee restricted region", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 1, {107}},
    {"flee_threatening_npc_action", "flee threatening npc", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {9, 14, 47, 58, 136, 137, 145, 153}, 1, {107}},
    {"confront_threatening_npc_action", "confront threatening npc", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {107}},
    {"cower_from_threatening_npc_action", "cower from threatening npc", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {107}},
    {"get_on_knees_action", "get on knees", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {107}},
    {"civilian_show_id_action", "show ID", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {107}},
    {"look_for_trouble_on_foot_action", "look for trouble on foot", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {139}},
    {"look_for_trouble_follow_action", "look for trouble follow", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {139}},
    {"look_for_trouble_in_vehicle_action", "look for trouble in vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {139}},
    {"wander_panicked_action", "wander panicked", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 8, {7, 9, 47, 58, 136, 137, 145, 153}, 1, {131}},
    {"pedestrian_anim_action", "ped anim action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {7, 9, 47, 58, 136, 137, 145, 153}, 1, {128}},
    {"ambient_cough_action", "ambient cough", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {7, 9, 47, 58, 136, 137, 145, 153}, 1, {128}},
    {"pedestrian_pause_action", "ped pause action", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {7, 9, 47, 58, 136, 145, 153}, 1, {130}},
    {"pedestrian_wander_action", "ped wander", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 7, {7, 9, 47, 58, 136, 145, 153}, 1, {130}},
    {"pedestrian_follow_player_action", "ped follow player", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {4, 9, 47, 58, 136, 137, 145, 153}, 1, {130}},
    {"ambient_veh_flee_action", "ambient vehicle flee", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {120}},
    {"ambient_veh_despawn_action", "ambient despawn veh drive", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {70}},
    {"ambient_veh_drive_action", "ambient vehicle drive", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {130}},
    {"ambient_veh_ride_action", "ambient vehicle ride", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {130}},
    {"ambient_veh_stop_at_checkpoint_action", "stop at checkpoint", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 49, 58, 136, 137, 145, 153}, 1, {130}},
    {"ambient_take_vehicle_action", "ambient take vehicle", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 0, {}, 1, {132}},
    {"ambient_park_vehicle_action", "ambient park vehicle", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 0, {}, 1, {132}},
    {"ambient_driver_pick_up_action", "ambient driver pick up", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 1, {49}, 2, {44, 132}},
    {"ambient_passenger_pick_up_action", "ambient passenger pick up", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 1, {49}, 1, {132}},
    {"ambient_driver_drop_off_action", "ambient driver drop off", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 0, {}, 1, {132}},
    {"ambient_passenger_drop_off_action", "ambient passenger drop off", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 0, {}, 1, {132}},
    {"return_to_orders_action", "return to orders", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 145, 153}, 1, {43}},
    {"reaction_to_honk", "honk reaction friendly", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 6, {9, 47, 58, 136, 145, 153}, 1, {140}},
    {"goto_vehicle_action", "goto vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 7, {9, 47, 58, 136, 137, 145, 153}, 1, {48}},
    {"enter_vehicle_action", "enter vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 8, {9, 47, 48, 58, 136, 137, 145, 153}, 1, {49}},
    {"get_out_of_vehicle_action", "get out of vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 0, {}, 1, {47}},
    {"goto_with_vehicle_action", "goto with vehicle", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 1, {50}},
    {"goto_with_flyer_action", "goto with flyer", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {50}},
    {"man_turret_in_vehicle_action", "man turret", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 2, {46, 78}},
    {"drive_for_manned_turret_action", "drive for manned turret", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {78}},
    {"chase_target_in_vehicle_action", "chase target in vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {51}},
    {"chase_target_hold_position_action", "chase target hold pos", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {51}},
    {"chase_target_with_manned_turret", "chase target manned trt", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {51}},
    {"chase_target_with_fixed_turret", "chase target fixed trt", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {51}},
    {"chase_target_with_flying_turret", "chs tgt flying trt", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 1, {51}},
    {"smash_building_action", "smash building", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {53}},
    {"wait_for_passengers_action", "wait for passenger", AI_ROW_ACTION, E, 50, 1, {49}, 1, {44}},
    {"wait_passenger_clear_action", "wait passenger clear", AI_ROW_ACTION, 0, AI_COST_BY_CLASS, 1, {49}, 1, {57}},
    {"drop_off_passengers_action", "drop off passengers", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {45}},
    {"acquire_visual_in_vehicle_action", "acquire vis vehicle", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {23}},
    {"pwn_in_tank_action", "pwn in tank", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {23}},
    {"retreat_def_perimeter_vehicle_rule", "vehicle > def perimeter", AI_ROW_RULE, 0, AI_COST_BY_CLASS, 1, {50}, 1, {152}},
    {"man_flyer_action", "man flyer action", AI_ROW_ACTION, E, 50, 1, {49}, 1, {55}},
    {"loiter_flyer_action", "loiter flyer action", AI_ROW_ACTION, E, AI_COST_BY_CLASS, 1, {49}, 1, {23}},
    {"fodder_action", "fodder action", AI_ROW_ACTION, E | X, AI_COST_BY_CLASS, 1, {49}, 1, {42}},
    {"get_back_on_navmesh_action", "get back on navmesh", AI_ROW_ACTION, E | X, 1, 1, {49}, 1, {66}},
    {"pull_off_road_action", "pull off road", AI_ROW_ACTION, E | X, 1, 1, {49}, 1, {56}},
};
// clang-format on

const int32_t* g_cost_override = nullptr;

// MINIMAL: an action whose behaviour is not built yet: it is registered with its states and
// phases but never planned (cost -1) and fails if it ever runs.
class row_action : public ai_action {
 public:
  // The base class receives the row's display name, not the class name that lookups use, together
  // with the two bit lists expanded into world states. Construction is also what enters the object
  // in ai_actions(): the build has no separate step for it and afterwards only compares the count.
  // An object constructed out of turn would therefore take a position that belongs to another row.
  row_action(int index, const ai_action_row& row)
      : ai_action(row.display_name, ai_action_row_preconditions(row), ai_action_row_effects(row)), index_(index) {
    // Merged with OR so that flag bits already set by the base constructor survive; a plain
    // assignment would wipe them. A row with 0 in the phases column leaves the flags as the base
    // class made them.
    flags |= row.phases;
  }
  // Both arguments are ignored, so a placeholder answers the same for any character and goal. The
  // table's own cost is not consulted: idle_action has 200 in its row and still answers -1 here.
  // With an override installed, the entry at index_ is returned unchanged, so an entry of 30 makes
  // the same placeholder answer 30. That alters only what the planner is told, as update goes on
  // failing.
  int base_cost(npc*, const ai_goal_context&) override { return g_cost_override ? g_cost_override[index_] : -1; }
  // Changes nothing on the character and fails on the first call, so a placeholder chosen because
  // of a cost override does not report success for effects that no code has brought about.
  int update(npc*) override { return AI_STATUS_FAILED; }

 private:
  // Row number in ROWS, handed over by the build loop, so it is 2 or more. It picks this action's
  // entry from the cost override array when base_cost is called, which is why a new override
  // applies without rebuilding the object.
  int index_;
};

// MINIMAL: a production rule whose class is not built yet: a constant cost is kept (a rule never
// runs, so planning over it is safe); a cost the class computes answers -1.
class row_rule : public ai_production_rule {
 public:
  // Set up like row_action but on the rule base class, and without an update. A rule row links one
  // world state to another instead of describing behaviour: roadblock_guard_rule has precondition
  // 31 and effect 32, so a plan that reaches 31 through guard_at_post_action can go on to 32 at
  // the rule's cost of 100000.
  row_rule(int index, const ai_action_row& row)
      : ai_production_rule(row.display_name, ai_action_row_preconditions(row), ai_action_row_effects(row)),
        index_(index) {
    // The rule rows of the table all have 0 in the phases column, so this adds no bits for them.
    // It keeps the column meaningful for rules, should a row ever carry a phase.
    flags |= row.phases;
  }
  // Looks for the cost in two places, the override array first and the row second. As in
  // row_action, the character and the goal play no part, so a rule whose cost depends on either
  // needs a class of its own from the behaviour source.
  int base_cost(npc*, const ai_goal_context&) override {
    // An override replaces fixed table costs as well as missing ones. default_guard_rule has 5000
    // in its row, yet an override entry of 0 makes it answer 0. There is no blending and no way to
    // skip a single entry: once an array is installed, the placeholders take their cost from it,
    // so it needs a sensible value for every row they stand for.
    if (g_cost_override) return g_cost_override[index_];
    const int32_t cost = ROWS[index_].cost;
    // AI_COST_BY_CLASS is a marker, not a price, and must not reach the planner as a number; it
    // becomes the same -1 that row_action gives. Three rows show the cases: drive_to_human_rule
    // carries the marker and answers -1, guard_last_location_rule answers 4000, and
    // firearm_effective_rule answers 0. That 0 is a real cost, so a test for zero could not stand
    // in for the comparison with the marker.
    return cost == AI_COST_BY_CLASS ? -1 : cost;
  }

 private:
  // Used for both lookups in base_cost, the override array and ROWS, so the two must keep the same
  // order.
  int index_;
};

// Owns the objects that this code constructs itself. std::optional reserves room for each one
// without constructing it, so the build decides when and in which order the constructors run, and
// no separate heap allocation is made for the object. The objects also stay at a fixed address
// from construction to release, which matters because ai_actions() hands out pointers to them.
// Copying or moving this struct would leave those pointers aimed at the old place.
struct built_rows {
  // Row 0 of the table. It has a real class, so it gets a member of its own and no placeholder
  // slot is filled for it.
  std::optional<move_to_location_action> move;
  // Row 1, kept apart for the same reason. The build loop starts at 2 because of these two
  // members, so the first two rows of ROWS have to stay where they are.
  std::optional<drive_to_location_action> drive;
  // Indexed by row number, in parallel with rules. For a given row at most one of the two slots is
  // filled, according to the row's kind: row 2, custom_animation_action, can fill actions[2],
  // while row 33, bureaucrat_escape_rule, can fill rules[33]. Both stay empty for rows 0 and 1 and
  // for a row the behaviour source has constructed.
  std::optional<row_action> actions[AI_ACTION_ROWS];
  std::optional<row_rule> rules[AI_ACTION_ROWS];
  const ai_behaviour_source* behaviours = nullptr;  // the source the built behaviour classes came from
  // Set by the build and cleared by the release; while it is set, a further build call constructs
  // nothing.
  bool built = false;
};

// One instance for the whole program, created on the first call. Keeping it inside the function
// means that code running during static initialisation can already use it, whatever order the
// source files are initialised in.
built_rows& rows() {
  static built_rows r;
  return r;
}

// Expands a row's short list of bit numbers into the world state the planner works with. A count
// of 0 sets no bit, which is how tech_upgrade_response and leave_cover_action come to have no
// preconditions.
ai_world_state state_of(const uint8_t* bits, int count) {
  ai_world_state s;
  // The count alone decides how much of the list is read. If it is too low, the last bits are
  // silently dropped. If it is too high but still within the array, it reads the zeros that fill
  // the unused elements and sets bit 0, a bit that rows such as attack_action really require. For
  // leave_building_action the count of 1 reads 14 and stops.
  for (int i = 0; i < count; ++i) ai_world_state_set(s, bits[i]);
  return s;
}

}  // namespace

// Gives read access to a row by number, with null for a negative index or one at or past
// AI_ACTION_ROWS. The row lives in the constant table, so the pointer stays valid whether or not
// the registry has been built, and a caller can walk upwards from 0 until null comes back.
const ai_action_row* ai_action_row_at(int index) {
  return index >= 0 && index < AI_ACTION_ROWS ? &ROWS[index] : nullptr;
}

// Works from the table alone, so it can be called without a built registry. The bits say what must
// hold before the row applies, and rows chain through them: goto_vehicle_action gives 48,
// enter_vehicle_action needs 48 and gives 49, goto_with_vehicle_action needs 49 and gives 50, and
// drive_to_human_rule needs 50 and gives 33. Changing one number in such a chain can cut off every
// plan that runs through it.
ai_world_state ai_action_row_preconditions(const ai_action_row& row) {
  return state_of(row.preconditions, row.precondition_count);
}

// The bits a row brings about. Each of the seven on-foot bits has a row that supplies it: 9
// get_up_action, 47 get_out_of_vehicle_action, 58 leave_cover_action, 136 exit_action_node_action,
// 137 drop_ambient_prop_action, 145 release_turret_action and 153 leave_convoy_action. None of
// these rows lists its own bit as a precondition, since it would then demand the very state it is
// meant to produce.
ai_world_state ai_action_row_effects(const ai_action_row& row) { return state_of(row.effects, row.effect_count); }

// Finds a row by comparing class names one after another, with exact spelling and case. The
// display name is not looked at, so "drive_to_location_action" gives 1 while "drive to location"
// gives -1. The cost grows with the table, so a caller that needs a row often does better to keep
// the index.
int ai_action_row_find(const char* class_name) {
  // strcmp must not be given a null pointer, so a missing name is answered like an unknown one.
  if (!class_name) return -1;
  for (int i = 0; i < AI_ACTION_ROWS; ++i)
    if (strcmp(ROWS[i].class_name, class_name) == 0) return i;
  return -1;
}

// Leads from a class name to the live object, whichever class it was built from. It relies on the
// object of row n standing at position n of ai_actions(), which the build provides by constructing
// in table order. The pointer is borrowed: once ai_action_registry_release has run, it must no
// longer be used.
const ai_action* ai_row_action(const char* class_name) {
  const int index = ai_action_row_find(class_name);
  // The first test catches an unknown name, the last one a registry with too few entries. With a
  // count of 0 every name gives null, known or not, so null does not by itself mean that the name
  // is wrong.
  return index >= 0 && index < ai_actions().count ? ai_actions().actions[index] : nullptr;
}

namespace {
// The source that the next build will ask. It is kept apart from built_rows::behaviours, which
// remembers the source the present objects came from, so replacing this one does not disturb what
// is already built.
const ai_behaviour_source* g_behaviours = nullptr;
}  // namespace

// Stores the pointer only, so the source has to outlive every build that uses it and the release
// that follows. A call after the build changes nothing until the registry has been released and
// built again. Null is allowed and leaves every row from 2 on to a placeholder.
void ai_action_registry_set_behaviours(const ai_behaviour_source* source) { g_behaviours = source; }

// Constructs one object for each row, strictly in table order, and then checks the totals. The
// order of the steps matters more than it looks: each constructor takes the next position in
// ai_actions(), so moving a construction changes which object ai_row_action finds for a name.
bool ai_action_registry_build() {
  built_rows& r = rows();
  // Keeps a repeated call from constructing again. emplace on a filled optional destroys the old
  // object first, and pointers already handed out would then refer to an object that is gone.
  if (r.built) return true;
  r.built = true;
  // The source is fixed for this round here, so that the loop below and the later release speak to
  // the same one even if another is installed in between.
  r.behaviours = g_behaviours;
  // Taken before the first constructor runs, because afterwards entries that were there already
  // could not be told apart from the ones added here.
  const int before = ai_actions().count;
  // These two come first so that they take positions 0 and 1, matching the first two rows. The
  // behaviour source is not asked about them.
  r.move.emplace();
  r.drive.emplace();
  // Starts behind the two rows constructed above; starting at 0 would construct them a second time
  // as placeholders and push every later row two positions on.
  for (int i = 2; i < AI_ACTION_ROWS; ++i) {
    // A source that answers true has taken the row over, and no placeholder is made. For positions
    // to keep matching, it must then have added exactly one object, and none at all when it
    // answers false. If it answered true for row 10 without adding anything, the object of row 11
    // would land at position 10, and ai_row_action("saboteur_goto_action") would return the one
    // for saboteur_bomb_action.
    if (r.behaviours && r.behaviours->construct(ROWS[i].class_name)) continue;
    // The kind column decides, not the name: amb_viz_fly_by_action is called an action but is
    // marked AI_ROW_RULE, so it becomes a row_rule in rules[i].
    if (ROWS[i].kind == AI_ROW_RULE)
      r.rules[i].emplace(i, ROWS[i]);
    else
      r.actions[i].emplace(i, ROWS[i]);
  }
  // Two separate conditions, because a right total alone proves little. Entries present beforehand
  // push every row off its position, even if the sum happened to come out right through rows that
  // added nothing. A wrong total means that some row added no object or more than one. The order
  // within the registry is not examined, so it rests on the construction sequence above.
  if (before != 0 || ai_actions().count != AI_ACTION_ROWS) {
    // The first number is everything in the registry, including entries from before the build.
    // With 3 strangers and a full set of rows it reads 3 above the table size; with one row
    // missing it reads 1 below.
    msg_set("the action registry holds %d actions, not the %d of its table", ai_actions().count, AI_ACTION_ROWS);
    return false;
  }
  return true;
}

// Undoes the build and leaves built_rows empty. Pointers obtained from ai_row_action are dead
// afterwards. When nothing has been built, there is no source to call and each reset meets an
// empty optional, so the call has no effect.
void ai_action_registry_release() {
  built_rows& r = rows();
  // Goes to the source saved at build time, not to the one currently installed, because only the
  // former constructed objects for this round. It is skipped when the build ran without a source.
  if (r.behaviours) r.behaviours->release();
  // Forgotten at once, so that a second release does not ask the same source to give up its
  // objects twice.
  r.behaviours = nullptr;
  // Walks down from the last row, so placeholders are destroyed in the reverse of the order they
  // were constructed in, and stops at 2 because rows 0 and 1 have their own members.
  for (int i = AI_ACTION_ROWS - 1; i >= 2; --i) {
    // Both slots are reset without asking which kind the row is. Resetting an empty optional does
    // nothing, so this also covers rows that the behaviour source constructed.
    r.actions[i].reset();
    r.rules[i].reset();
  }
  // The two real classes go last, the second before the first, as they were constructed before all
  // the others.
  r.drive.reset();
  r.move.reset();
  // Lets ai_action_registry_build do its work again. The installed behaviour source is kept and
  // will be used for that round, and the build still demands that ai_actions() be empty when it
  // starts.
  r.built = false;
}

// Installs an array of costs with one entry per row, in the order of ROWS, or removes it again
// with null. The array is not copied: it must hold AI_ACTION_ROWS entries and stay alive until it
// is replaced. The placeholders read it on every base_cost call, so a changed entry counts from
// the next call on, with no rebuild. It is independent of the build, and a release does not clear
// it.
void ai_action_cost_override(const int32_t* costs) { g_cost_override = costs; }
