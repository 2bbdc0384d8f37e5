#pragma once
// The per-character AI record: one for every non-player character, pointing back to it (the pool
// is ai/npc_ai_info.h). It holds the planner state, the personality rolled at creation, the
// parameters of the adopted plan, the reaction request, the combat timer, the forced reactions that
// take control from the planner, the awareness, and the fields that shared actions keep per
// character. Records only: every AI layer reads it.

#include <cstdint>

#include "ai/records/ambient_vehicle_task.h"
#include "ai/records/awareness_state.h"
#include "ai/records/duty_state.h"
#include "ai/records/guard_state.h"
#include "ai/records/patrol_state.h"
#include "ai/records/planner_state.h"
#include "ai/records/reaction_state.h"
#include "ai/records/roam_state.h"
#include "ai/records/scripted_state.h"
#include "ai/records/vehicle_task.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/ambient_population.h"
#include "world/object_handle.h"

class human;
class npc;
class object;

constexpr int NPC_AI_INFOS_MAX = 100;
constexpr uint8_t NPC_AI_INFO_FREE = 0xff;
constexpr int AI_ROAD_STEPS_MAX = 8;
constexpr int32_t AI_RECENTLY_HIT_MS = 2000;

// Bits of npc_ai_info::flags (the others belong to individual behaviours).
constexpr uint16_t AI_INFO_SLOW_AWARENESS = 0x10;  // far from the local player: slower re-evaluation
constexpr uint16_t AI_INFO_REACTION = 0x20;        // a forced reaction plays
constexpr uint16_t AI_INFO_PULL_TRIGGER = 0x40;    // pull the held weapon's trigger this frame
constexpr uint16_t AI_INFO_FIRE_TURRET = 0x80;     // fire the operated turret this frame
constexpr uint16_t AI_INFO_PLAN_PARAMETERS = 0x100;
constexpr uint16_t AI_INFO_SKIP = 0x200;  // skip the AI this frame

// Personality traits, rolled once per character.
constexpr uint16_t AI_TRAIT_FLEES_TO_COVER = 0x1;
constexpr uint16_t AI_TRAIT_FLEES_TO_BUILDING = 0x2;
constexpr uint16_t AI_TRAIT_CYCLE_FLEE = 0x4;
constexpr uint16_t AI_TRAIT_FOLLOWS_PLAYER = 0x8;
constexpr uint16_t AI_TRAIT_CHARGE_PANIC = 0x10;
constexpr uint16_t AI_TRAIT_FIRE_PANIC = 0x20;
constexpr uint16_t AI_TRAIT_COWERS_FROM_HEAVY = 0x40;
constexpr uint16_t AI_TRAIT_NEVER_FALLS_BACK = 0x80;
constexpr uint16_t AI_TRAIT_STANDS_UP_TO_ARMY = 0x100;
constexpr uint16_t AI_TRAIT_FREEZES_COWERS = 0x200;
constexpr uint16_t AI_TRAIT_FLEES_ARMY = 0x400;

// Reason bits of reaction requests owned here (the reactions own the others).
constexpr uint32_t AI_REACTION_CONFRONTATION = 0x20;
constexpr uint32_t AI_REACTION_BOMB = 0x400;
constexpr int32_t AI_AWARENESS_KIND_PROJECTILE = 16;

// How stimuli and services ask a character to react: {object, awareness kind or -1, expiry, reasons}.
struct ai_reaction_request {
  object_handle object = OBJECT_HANDLE_NONE;
  int32_t kind = -1;
  timestamp expiry;
  uint32_t reasons = 0;
};

struct ai_road_step {
  object_handle road = OBJECT_HANDLE_NONE;
  int16_t current = -1;
  int16_t end = -1;
};

struct ai_timed_partner {
  object_handle npc = OBJECT_HANDLE_NONE;
  timestamp time;
};

// A behaviour's small record: three timers, a handle and a flag (set 61 times in 100).
struct ai_behaviour_record {
  timestamp timers[3];
  object_handle handle = OBJECT_HANDLE_NONE;
  bool flag = false;
};

// Bits of ai_goal_memory::flags: the traits and marks the goal evaluators name.
constexpr uint16_t AI_GOAL_F_FLEE_RESTRICTED = 0x1;  // flees restricted areas
constexpr uint16_t AI_GOAL_F_TAUNTER = 0x2;          // taunts the player
constexpr uint16_t AI_GOAL_F_BEATDOWN_DONE = 0x4;    // set by the oppression of a civilian

// What the goals remember for the character between their evaluations and their plans (the goals
// themselves keep nothing).
struct ai_goal_memory {
  uint16_t flags = 0;
  int32_t cover_pose = -1;  // the cover pose the adopted plan is to take (-1 none)
  bool has_defensive_position = false;
  vector3 defensive_position{0.0f, 0.0f, 0.0f};
  timestamp advance_start;  // restarted when a new advance begins
  timestamp last_advance;   // restarted by every advance plan
  float flanking_offset = 0.0f;
  // missing: the combat behaviours that run these two; they stay unset (not running).
  timestamp melee_reuse;  // while running, no new melee
  timestamp engagement;   // runs while the NPC is engaged in a fire fight
  // The confrontation, taunt, gawk and danger goals (ai/goals/confrontation_goals.h, ai/goals/danger_goals.h).
  int32_t confrontation = -1;       // the participant id in the confrontation registry
  int32_t confrontation_stage = 0;  // 0 none, 1 to 3 oppression levels, above 3 fleeing, 6 beaten
  object_handle watched_npc = OBJECT_HANDLE_NONE;
  object_handle confronted = OBJECT_HANDLE_NONE;  // the confronted civilian
  object_handle follow = OBJECT_HANDLE_NONE;      // the object to follow
  object_handle evaded_vehicle = OBJECT_HANDLE_NONE;
  vector3 evade_direction{0.0f, 0.0f, 0.0f};
  timestamp gawk_cycle;
  timestamp gawk_duration;
};

// Bits of ai_combat_state::fire_request: the trigger the weapon-use code pulls while it stands.
constexpr uint8_t AI_FIRE_PRIMARY = 0x1;
constexpr uint8_t AI_FIRE_SECONDARY = 0x2;

// What the firing decisions and the attack movement keep for the character between thinks
// (ai/combat/combat_fire.h, ai/combat/attack_action.h).
struct ai_combat_state {
  int32_t burst_rounds = 0;  // rounds wanted in the current burst, 0 none
  uint8_t fire_request = 0;  // AI_FIRE_* bits
  // The trigger has been pulled for the current burst: once it is up again the burst is over, even
  // in a frame in which the firing decision does not run to take the request back.
  bool burst_pulled = false;
  timestamp refire_time;  // no new burst before it
  timestamp aim_hold_time;
  timestamp advance_hold_time;  // while running the attack stays planable beyond the weapon's range
  timestamp move_hold_time;     // delays the next attack reposition
  timestamp action_time;        // the attack's reposition time
  timestamp stance_time;        // the attack's next stance choice
  timestamp crouch_hold_time;
  timestamp stand_hold_time;
  timestamp melee_give_up_time;
  vector3 action_position{0.0f, 0.0f, 0.0f};  // the attack's walk destination
  bool shot_at = false;                       // a shot at the character was registered
  uint8_t sidestep = 0;                       // bit 0 the side to try (1 left), bit 1 the other side tried
  object_handle stairwell[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};  // the held stairwell's navpoints
  // Advance, fall back and the perimeter (ai/combat/advance_actions.h): the point chosen last
  // (zero: none) and the step counter (fall back: the next retreat candidate; the advances: weapon
  // range was reached once).
  vector3 retreat_point{0.0f, 0.0f, 0.0f};
  int32_t step_counter = 0;
  // Dodges (ai/combat/dodge_actions.h): no new dodge before dodge_time; the animation to play and
  // the side step's destination.
  timestamp dodge_time;
  int32_t dodge_anim = -1;
  vector3 dodge_point{0.0f, 0.0f, 0.0f};
  timestamp recently_hit;  // runs AI_RECENTLY_HIT_MS after every hit taken
};

// What the cover actions keep for the character (ai/combat/cover_actions.h); the pose to take is
// ai_goal_memory::cover_pose, the settle and step-out times are cover_settle_time and step_out_time.
struct ai_cover_state {
  int32_t step_mode = -1;  // -1 until the first step-out of the plan chooses one
  bool move_flag = false;  // a covering-fire request or a walk off the node is pending
  timestamp node_time;     // cleared when the character changes node
};

// Bits of ai_flee_state::flags.
constexpr uint8_t AI_FLEE_COWERING_IN_PLACE = 0x1;  // no way out: the flight cowers where it is
constexpr uint8_t AI_FLEE_OFF_MESH = 0x2;           // the runner left the navigation mesh
constexpr uint8_t AI_FLEE_KEEP_COWERING = 0x4;      // a cowering exit does not get the NPC up
constexpr uint8_t AI_FLEE_FALLING_BACK = 0x8;       // the fall-back movement to the protected human

// What the danger reactions and the flights keep for the character between thinks
// (ai/civilian/danger_reactions.h, ai/civilian/flee_on_foot.h); their shared leg timer is
// ai_combat_state::action_time.
struct ai_flee_state {
  int32_t step_counter = 0;               // the next retreat candidate, or the reaction's step
  uint8_t flags = 0;                      // AI_FLEE_*
  timestamp catch_breath_time;            // the catch-breath step holds the NPC still until it has passed
  vector3 escape{0.0f, 0.0f, 0.0f};       // the sideways escape direction
  vector3 destination{0.0f, 0.0f, 0.0f};  // where the flight runs
  vector3 defensive_cover_point{0.0f, 0.0f, 0.0f};
  object_handle exit_navpoint = OBJECT_HANDLE_NONE;
  timestamp node_cover_time;  // the per-node cover timestamp, cleared when a node is taken
  // missing: the human's weapon-up timer; the reactions keep it here.
  timestamp combat_active_time;
  // The hide spot's offset in units of its radius (x, z); the hide spot is safe_building_navpoint.
  float hide_offset[2] = {0.0f, 0.0f};
  object_handle safehouse = OBJECT_HANDLE_NONE;  // the safehouse walked into
  // missing: these in the human flag words: AI_REFUGE_* (ai/civilian/safe_buildings.h).
  uint8_t refuge_flags = 0;
  float vehicle_speed = 0.0f;  // the speed cap of a drive out of a demolition area
};

// What the grenade and bomb actions keep for the character (ai/combat/grenade_actions.h).
struct ai_throw_state {
  // missing: the human's personal throw timer; the throws keep it here.
  timestamp personal_throw_timer;
  vector3 throw_direction{0.0f, 0.0f, 0.0f};  // horizontal, of the last grenade throw
  object_handle bomb_weapon = OBJECT_HANDLE_NONE;
};

// Bits of ai_pedestrian_state::flags.
constexpr uint16_t AI_PED_AMBIENT = 0x1;        // a member of the ambient pedestrian population
constexpr uint16_t AI_PED_REPLY_A = 0x2;        // the horn's first reply mark
constexpr uint16_t AI_PED_REPLY_B = 0x4;        // the horn's second reply mark
constexpr uint16_t AI_PED_REPLY_PENDING = 0x8;  // the chosen reply line is still to be said
constexpr uint16_t AI_PED_INITIATOR = 0x10;     // the greeting NPC began the greeting
constexpr uint16_t AI_PED_USED_NODE = 0x20;     // has used an action node
constexpr uint16_t AI_PED_WAITING = 0x40;       // the unstick waits for the NPC to move on
// missing: the human's "no ambient lines" flag; the mark lives here.
constexpr uint16_t AI_PED_NO_AMBIENT_LINES = 0x80;
constexpr uint16_t AI_PED_NODE_INTERRUPTED = 0x100;  // set by others to break a node use
// Made by the population's pedestrian spawner: its spawned, culled and live counts follow this mark,
// which stays when the character boards a car or dies (ai/population/ambient_manager.h).
constexpr uint16_t AI_PED_MADE_ON_FOOT = 0x800;

// What the pedestrian, chatter and action node behaviours keep for the character between thinks
// (ai/civilian/pedestrians.h, ambient_chatter.h, action_node_actions.h). The stroll cycle uses
// ai_behaviour_record: timers[0] the pedestrian action cooldown, timers[1] the stroll timer,
// timers[2] the greet timer, and its flag as *paused*.
struct ai_pedestrian_state {
  uint16_t flags = 0;  // AI_PED_*
  timestamp step_timer;
  vector3 destination{0.0f, 0.0f, 0.0f};
  int32_t line = -1;  // the action's voice line
  int32_t anim = -1;  // the action's animation
  object_handle partner = OBJECT_HANDLE_NONE;
  object_handle greet_partner = OBJECT_HANDLE_NONE;  // written by another NPC's greeting
  int32_t attempts = 0;                              // the unstick attempts
  int32_t flag_a = 0;                                // per-step scratch
  int32_t flag_b = 0;
  object_handle exiting_node = OBJECT_HANDLE_NONE;
  vector3 node_forward{0.0f, 0.0f, 1.0f};  // the node facing transform's forward direction
};

constexpr int AI_SEARCHED_POINTS_KEPT = 10;       // as many as a search group lists
constexpr int AI_BUILDING_NAVPOINTS_TOURED = 16;  // a building's round ends after so many navpoints

// What the search goals and actions keep for the character (ai/search/search_actions.h).
struct ai_search_state {
  int32_t participant_id = -1;                           // its record in the search pools
  object_handle partner = OBJECT_HANDLE_NONE;            // the searcher accompanied or waited for
  object_handle building_navpoint = OBJECT_HANDLE_NONE;  // the building navpoint walked to
  int32_t cover_side = -1;                               // 0 right, 1 left
  timestamp action_timer;
  timestamp arrival_timer;
  int32_t retries = 0;  // failed moves to building navpoints; frames without getting on towards a spot
  timestamp last_arrival;
  int32_t stepout_play = 0;  // the step-out animation's play id (0 none)
  // The look round at a search point: 0 not begun, then each turn in order; the way he faced on
  // arrival, flat.
  int32_t look_phase = 0;
  vector3 look_base{0.0f, 0.0f, 1.0f};
  vector3 stall_position{0.0f, 0.0f, 0.0f};  // where he stood when he last got on towards his spot
  // The round of a building's path navpoints: the search point toured and the navpoints looked
  // round at so far.
  int32_t building_point = -1;
  int32_t building_seen = 0;
  object_handle building_seen_navpoints[AI_BUILDING_NAVPOINTS_TOURED] = {};
  // The points of his search group he has searched or finished (the group's id and theirs): he
  // is not given them again in that search, so that it runs out of points for him.
  int32_t searched_group = -1;
  int32_t searched_count = 0;
  int32_t searched_points[AI_SEARCHED_POINTS_KEPT] = {};
  // The belief he has searched out: whom it is about and when it was last written. Until it is
  // written anew (he is seen or heard of again) he joins no search for him, in any group.
  object_handle spent_target = OBJECT_HANDLE_NONE;
  timestamp spent_belief;
};

// What the ambient army event actions keep for the character (ai/civilian/amb_viz_actions.h): a
// state word (harass: 0 approach, 1 charging, 2 done; the dumped civilian: 0 boarding, 1 riding,
// 2 thrown out), a timer and a threshold.
// missing: the characters' `dump_pending`, `hit_rule_override` and brake-distance marks; the
// actions keep them here.
struct ai_amb_viz_state {
  int32_t state = 0;
  timestamp timer;
  float threshold = 0.0f;
  bool dump_pending = false;
  bool hit_rule_override = false;
  float brake_distance = 0.0f;  // set with the brake-distance flag; 0 none
};

struct npc_ai_info {
  // Scripted behaviour {mode, object, value, second value}: 0 normally.
  int32_t scripted_mode = 0;
  object_handle scripted_object = OBJECT_HANDLE_NONE;
  int32_t scripted_value = 0;
  int32_t scripted_value_2 = 0;
  int32_t evade_level = 0;  // 0 never evades, 1 evades, 2 evades or dives
  timestamp combat_timer;
  ai_planner_state planner;
  // The adopted plan's parameters (reset whenever a plan is adopted).
  object_handle plan_objects[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  float plan_value = -1.0f;
  float plan_value_2 = 3.0f;
  object_handle plan_more_objects[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  uint16_t flags = 0;
  uint16_t personality = 0;
  timestamp cycle_flee_timer;
  timestamp cover_settle_time;
  timestamp step_out_time;
  ai_road_step road_queue[AI_ROAD_STEPS_MAX];
  ai_road_step road_visited[AI_ROAD_STEPS_MAX];
  object_handle safe_building_navpoint = OBJECT_HANDLE_NONE;
  ambient_route ped_route;  // the pedestrian navpoint route and the navpoints walked last
  ai_roam_state roam;       // the stroll's and the cruise's targets, the followed leader, the horn
  ai_reaction_request reaction;
  vector3 reinforcement_spot{0.0f, 0.0f, 0.0f};
  npc* owner = nullptr;
  timestamp move_retry_timer;
  int32_t move_result = 0;  // the last path request's result code (ai/planner/movement_requests.h)
  object_handle squad = OBJECT_HANDLE_NONE;
  int32_t formation_slot = -1;
  int32_t convoy_slot = -1;
  ai_timed_partner covered_npc;
  ai_timed_partner covering_partner;
  ai_duty_state duty;  // what the duty and vehicle goals record (ai/records/duty_state.h)
  vector3 guard_position{0.0f, 0.0f, 0.0f};
  object_handle guard_node = OBJECT_HANDLE_NONE;
  uint8_t guard_facing = 0;
  timestamp guard_at_post_time;
  timestamp guard_facing_time;
  timestamp guard_node_change_time;
  // The forced reaction: its animation action (-1 none), timer and the human it concerns.
  int32_t reaction_action = -1;
  timestamp reaction_timer;
  object_handle reaction_handle = OBJECT_HANDLE_NONE;
  int32_t search_hand_off = -1;  // a search record waiting for the next hostile this NPC sees
  timestamp knockdown_timer;     // the weapon code's knockdown request
  timestamp startle_timer;       // the startle reaction runs
  timestamp idle_check_timer;    // random 3000 to 8000 ms after every reset
  ai_behaviour_record behaviour;
  ai_goal_memory goal_memory;
  ai_combat_state combat;
  ai_cover_state cover;
  ai_flee_state flee;
  ai_throw_state throw_state;
  ai_pedestrian_state pedestrian;
  ai_search_state search;
  ambient_vehicle_task ambient_task;  // the ambient vehicle director's assignment
  ai_vehicle_task vehicle_task;       // the vehicle actions' role, destination and step words
  bool reset_done = false;            // the reset after a death ran
  bool turret_firing = false;         // the trigger update set the operated turret firing
  // The character's awareness: its facts, look state and current target (ai/perception/awareness.h).
  ai_awareness awareness;
  // The scripted, despawn and walk-away actions' scratch (ai/records/scripted_state.h).
  ai_scripted_state custom;
  ai_guard_post_state guard_post;  // the guard-post actions' scratch (ai/records/guard_state.h)
  ai_patrol_state patrol;          // the patrol actions' scratch (ai/records/patrol_state.h)
  ai_amb_viz_state amb_viz;        // the ambient army event actions' scratch
  ai_reaction_state reactions;     // the reactions' and investigations' scratch (ai/records/reaction_state.h)
  uint8_t slot = NPC_AI_INFO_FREE;
};
