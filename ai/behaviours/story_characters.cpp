/*
 * Three planner actions for story characters: telling a story at an action node, answering an
 * upgrade, and driving to the player to drop passengers off. The first two are switched on by the
 * character's scripted mode, the third by its squad's orders. Each keeps its progress in the
 * character's custom state, which enter prepares and update reads on each think, so a think can
 * stop anywhere and resume. The free functions for the horn and the drop-off point hold the parts
 * of the drive that need no character.
 */
#include "ai/behaviours/story_characters.h"

#include "ai/behaviour_hooks.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/scripted_steps.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "characters/action_node_claims.h"
#include "characters/anim/anim_names.h"
#include "characters/human_anim.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/squad.h"
#include "world/nav_mesh_records.h"

namespace {

constexpr int NODE_CHAIN_MAX = HUMAN_ACTION_NODES_MAX;
const char* const TALK_STATES[] = {"old coot talk", "old coot talk yes", "old coot talk no"};

int g_rambles = 0;
int g_drop_offs = 0;
int g_horns = 0;

int32_t kind_of(const npc* n) { return n && n->ai_info ? n->ai_info->scripted_mode : CUSTOM_KIND_NONE; }

action_node* current_node(const npc* n) { return action_node_of(static_cast<object_handle>(n->current_action_node)); }

// The chosen line is still being said and has not been repeated much: it is cut short.
void stop_line(npc* n, int32_t line) {
  // The id test keeps a different line, started since, from being cut off. A line of -1 means none
  // was chosen, and one whose progress has reached 5 is left to run.
  if (line >= 0 && n->voice_line_id == line && n->voice.progress < STORY_LINE_REPEATS_KEPT)
    human_stop_voice_line(VOICE_PRIORITY_FORCE, n);
}

automobile* driven_automobile(const npc* n) { return automobile_from_handle(n->vehicle_handle); }

object_squad* squad_of(const npc* n) { return n && n->ai_info ? squad_from_handle(n->ai_info->squad) : nullptr; }

}  // namespace

int story_rambles_told() { return g_rambles; }
int story_drop_offs() { return g_drop_offs; }
int story_horn_blows() { return g_horns; }

// The stage and the timer together make three states: pending with the timer unset, sounding with
// it set, and done. With the player 25 m away (625) nothing happens; at 19 m (361) the horn starts
// and the timer is set to 1000 ms. From then on the distance is no longer looked at, and the first
// step after the timer runs out stops the horn and closes the stage.
void story_horn_step(ai_scripted_state& c, float player_distance_squared, object_handle car) {
  if (c.stage != STORY_HORN_PENDING) return;
  if (!timestamp_valid(c.timer)) {
    if (player_distance_squared >= STORY_HORN_RANGE_SQUARED) return;
    automobile_honk_horn(car);
    timestamp_set(c.timer, STORY_HORN_MS);
    ++g_horns;
  } else if (timestamp_elapsed(c.timer)) {
    automobile_stop_horn(car);
    c.stage = STORY_HORN_DONE;
  }
}

void story_drop_off_start(ai_drive_record* car, ai_scripted_state& c) {
  ai_drive_set_mode(car, AI_DRIVE_MODE_ON);
  // The timer must be unset, not just old: story_horn_step would take an elapsed timer for a horn
  // that has already sounded and go straight to stopping it.
  c.timer = timestamp{};
  c.stage = STORY_HORN_PENDING;
}

bool story_drop_off_point(const vector3& player, vector3* out) {
  if (!out) return false;
  nav_cell* cell = nav_find_nearest_cell(player, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  if (!cell || (cell->flags & NAV_CELL_BLOCKED)) {
    vector3 border;
    // Cleared so that the blocked cell from the first search cannot pass for a result of the
    // border search. The border point itself is not used, just its cell, and `out` is left
    // untouched when both searches fail.
    cell = nullptr;
    if (!nav_find_nearest_border_point(player, NAV_MESH_FOOT, &border, &cell) || !cell) return false;
  }
  *out = nav_cell_center(cell);
  return true;
}

// ---- coot ramble ----

int coot_ramble_action::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_OLD_COOT_RAMBLE && current_node(n) ? STORY_ACTION_COST : -1;
}

int coot_ramble_action::enter(npc* n, const ai_action* previous) {
  action_node* node = current_node(n);
  if (n->is_dead() || !node) return AI_STATUS_FAILED;
  object_handle chain[NODE_CHAIN_MAX];
  int count = 0;
  // The claim comes before the test for re-entry, so a re-plan into the same action claims the
  // chain again but keeps the pose, the wait and the line already chosen.
  if (!action_node_collect_chain(n->handle, node, chain, &count, NODE_CHAIN_MAX) ||
      !human_claim_action_node(n, chain, count))
    return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  ai_scripted_state& c = n->ai_info->custom;
  ai_set_look_state(&n->ai_info->awareness, AI_LOOK_ALERT, AI_AIM_LOOK, -1);
  // The 3 must match the number of entries in TALK_STATES.
  scripted_anim_base_state(n, anim_state_from_name(TALK_STATES[random_uint() % 3]));
  timestamp_set(c.timer, STORY_RAMBLE_WAIT_MS);
  c.line = -1;
  return AI_STATUS_DONE;
}

// Runs in three phases told apart by the line: below 0 it waits out the 750 ms, then chooses and
// starts a line, and later thinks wait until the character's voice line is no longer that one.
// Returning RUNNING after the start leaves the end test to the next think. A story also counts as
// told when another line has replaced it.
int coot_ramble_action::update(npc* n) {
  ai_scripted_state& c = n->ai_info->custom;
  if (c.line < 0) {
    if (!timestamp_elapsed(c.timer)) return AI_STATUS_RUNNING;
    c.line = audio_services_get().voice_line_group_choose(STORY_RAMBLE_GROUP);
    if (c.line < 0) return AI_STATUS_FAILED;
    human_play_voice_action(n, c.line, nullptr, nullptr, STORY_RAMBLE_PRIORITY, false, false, false, false);
    return AI_STATUS_RUNNING;
  }
  if (n->voice_line_id == c.line) return AI_STATUS_RUNNING;
  custom_behaviour_clear(n->ai_info);
  ++g_rambles;
  return AI_STATUS_DONE;
}

int coot_ramble_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  // missing: the action nodes' per-user pose list; the story's pose is let go.
  scripted_anim_release(n);
  // Repeats the clear in update for a story that is interrupted or fails before its line ends.
  custom_behaviour_clear(n->ai_info);
  stop_line(n, n->ai_info->custom.line);
  return AI_STATUS_DONE;
}

// ---- tech upgrade response ----

int tech_upgrade_response::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_TECH_RESPONSE ? STORY_ACTION_COST : -1;
}

int tech_upgrade_response::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  if (!n->is_dead()) {
    // A living character first gives up the action node it is using, so the node does not keep it
    // as a user while it answers.
    if (action_node* node = current_node(n)) {
      action_node_on_user_leave(node, n->handle);
      human_reset_action_nodes(n);
    }
  }
  timestamp_set(c.timer, STORY_UPGRADE_MS);
  c.counter = 0;
  c.line = -1;
  // A line outside 0..128 plays nothing: the response only waits out its second.
  if (info->scripted_value >= 0 && info->scripted_value <= STORY_UPGRADE_LINE_MAX) {
    c.line = info->scripted_value;
    // A flag for update, which starts the line on its first think and clears the flag, so the line
    // is started once.
    c.counter = 1;
  }
  ai_stop_moving(info);
  if (const player* p = local_player_get()) scripted_look_at(n, p->handle, AI_LOOK_OBJECT);
  return AI_STATUS_DONE;
}

int tech_upgrade_response::update(npc* n) {
  ai_scripted_state& c = n->ai_info->custom;
  if (c.counter) {
    human_play_voice_line(c.line, n, nullptr, nullptr, STORY_UPGRADE_PRIORITY, false, false);
    c.counter = 0;
  }
  // The second, the line and the animation must all be over. A line of 400 ms still holds the
  // action for the full 1000 ms; one of 3 s holds it until the voice line changes. With no line
  // chosen (-1) that test is skipped.
  if (!timestamp_elapsed(c.timer) || (c.line >= 0 && n->voice_line_id == c.line) ||
      human_anim_action_running(n, CUSTOM_ANIMATION_TAG))
    return AI_STATUS_RUNNING;
  return AI_STATUS_DONE;
}

int tech_upgrade_response::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  stop_line(n, n->ai_info->custom.line);
  // base_cost looks at this mode, so resetting it is what keeps the response from being planned
  // again for the same upgrade.
  n->ai_info->scripted_mode = CUSTOM_KIND_NONE;
  scripted_stop(n, CUSTOM_ANIMATION_TAG, 3);
  return AI_STATUS_DONE;
}

// ---- drop off vehicle ----

int drop_off_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  object_squad* s = squad_of(n);
  automobile* car = driven_automobile(n);
  if (!s || squad_orders_kind(s) != ORDERS_KIND_DROP_OFF || !car) return -1;
  return npc_can_use_vehicle_seat(car, n, VEHICLE_ROLE_DRIVE) ? STORY_ACTION_COST : -1;
}

int drop_off_vehicle_action::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  const player* p = local_player_get();
  ai_scripted_state& c = n->ai_info->custom;
  automobile* car = driven_automobile(n);
  // The point is found before the car's driving is switched on, so a failed enter leaves the car's
  // drive mode as it was.
  if (!car || !p || !story_drop_off_point(p->position, &c.point)) return AI_STATUS_FAILED;
  story_drop_off_start(&car->ai_drive, c);
  return AI_STATUS_DONE;
}

int drop_off_vehicle_action::update(npc* n) {
  automobile* car = driven_automobile(n);
  object_squad* s = squad_of(n);
  const player* p = local_player_get();
  if (!car || !s || !p) return AI_STATUS_FAILED;
  ai_scripted_state& c = n->ai_info->custom;
  story_horn_step(c, vector3_distance_squared(n->position, p->position), car->handle);
  // Worked out again on each think because the player may be moving. The horn above goes by the
  // distance to the player, the arrival below by the distance to this point.
  if (!story_drop_off_point(p->position, &c.point)) return AI_STATUS_FAILED;
  npc_drive_options options;
  options.arrival_radius = STORY_DROP_OFF_ARRIVAL;
  const int result = npc_vehicle_drive_to(n, car, c.point, options);
  if (result == DRIVE_REQUEST_FAILED) return AI_STATUS_FAILED;
  if (result != DRIVE_REQUEST_ARRIVED) return AI_STATUS_RUNNING;
  human_play_voice_line(STORY_DROP_OFF_LINE, n, nullptr, nullptr, STORY_UPGRADE_PRIORITY, false, false);
  scripted_mark(n, SCRIPTED_MARK_DROPPING_OFF, true);
  // The controls are set while the driver is still in the car: throttle and steering to zero,
  // brake to full, so that it is not left with the inputs of the approach.
  automobile_set_drive_input(car, 0.0f);
  automobile_set_steering_input(car, 0.0f);
  automobile_set_brake(car->handle, 1.0f);
  human_exit_vehicle(nullptr, n);
  // The drop-off orders are served: they go with the release (a squad that keeps orders is not
  // released).
  squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
  ++g_drop_offs;
  return AI_STATUS_DONE;
}
