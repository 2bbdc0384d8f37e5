#include "ai/behaviours/patrols.h"

#include <algorithm>

#include "ai/action_registry.h"
#include "ai/ai_activity_services.h"
#include "ai/ai_helpers.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/look_state.h"
#include "ai/movement_requests.h"
#include "ai/npc_ai_info.h"
#include "ai/planner.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/audio_services.h"
#include "characters/human_anim.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "characters/world_state_services.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/script_hooks.h"

namespace {

constexpr int CHECK_IN_LINE = 32;  // "amb_pat_checkin"
constexpr uint32_t RADIO_PLAY_FLAGS = 16;
constexpr int RADIO_STOP_FRAMES = 5;
constexpr int MOVE_WALK = 1;
constexpr int MOVE_RUN = 2;

bool patrol_kind(int kind) {
  return kind == ORDERS_KIND_PATROL || kind == ORDERS_KIND_CONVOY || kind == ORDERS_KIND_COURIER;
}

bool on_patrol_orders(const npc_ai_info* info) { return ai_get_squad_orders(info) && patrol_kind(ai_squad_kind(info)); }

object_patrol* plan_patrol(const npc* n) { return patrol_from_handle(n->ai_info->duty.patrol); }

// The leader moves the cursor on; a squad without a living leader lets any member do it.
bool writes_cursor(npc* n, object_squad* s) {
  const object_handle leader = squad_get_leader(s);
  npc* l = npc_from_handle(leader);
  return leader == n->handle || !l || l->is_dead();
}

int radio_anim() {
  static const int id = anim_action_from_name("radio");
  return id;
}

bool radio_line_playing(const npc* n) {
  const int line = character_audio_services_get().voice_line_find(voice_line_name(CHECK_IN_LINE));
  return line >= 0 && n->voice_line_id == line;
}

}  // namespace

// ---- the cursor ----

patrol_target patrol_cursor_of(const object_squad* s) {
  if (!s) return {};
  return {s->patrol_route, s->patrol_point, s->patrol_link_flags};
}

void patrol_cursor_store(object_squad* s, const patrol_target& cursor) {
  if (!s) return;
  s->patrol_route = cursor.from;
  s->patrol_point = cursor.to;
  s->patrol_link_flags = cursor.flags;
}

bool patrol_cursor_position(const object_squad* s, const object_patrol* patrol, vector3* out) {
  return s && patrol && patrol_target_position(patrol_cursor_of(s), patrol, out);
}

float patrol_cursor_speed(const object_squad* s) {
  const navpoint* node = s ? navpoint_from_handle(s->patrol_point) : nullptr;
  return node ? node->speed_limit : PATROL_DEFAULT_NODE_SPEED;
}

bool patrol_set_paused(object_patrol* patrol, bool paused) {
  if (!patrol) return false;
  if (paused)
    patrol->patrol_flags |= PATROL_PAUSED;
  else
    patrol->patrol_flags &= ~PATROL_PAUSED;
  return true;
}

bool patrol_is_paused(const object_patrol* patrol) { return patrol && (patrol->patrol_flags & PATROL_PAUSED); }

bool patrol_at_node(const vector3& position, const vector3& node) {
  const float dx = position.x - node.x, dz = position.z - node.z;
  return dx * dx + dz * dz < PATROL_NODE_REACHED_SQUARED &&
         std::abs(position.y - node.y) < PATROL_NODE_REACHED_HEIGHT;
}

bool patrol_check_in_allowed_here(const npc* n) {
  return n && character_world_state_services_get().district_control_ratio(n) > PATROL_CHECK_IN_MIN_CONTROL;
}

float convoy_lead_speed(float configured, const vector3* squads, int count, bool no_wait) {
  if (no_wait || !squads || count < 2) return configured;
  float widest = 0.0f;
  for (int i = 1; i < count; ++i) widest = std::max(widest, vector3_distance_squared(squads[i - 1], squads[i]));
  if (widest > CONVOY_STOP_GAP_SQUARED) return 0.0f;
  if (widest > CONVOY_SLOW_GAP_SQUARED) return configured * 0.5f;
  return configured;
}

// ---- default patrol ----

int default_patrol_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!n || !goal.patrol) return -1;
  if (ai_activity_services_get().courier_chase_active() && ai_activity_services_get().courier_chase_is_courier_vehicle(n))
    return -1;
  return PATROL_COST;
}

int default_patrol_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object_patrol* patrol = info ? plan_patrol(n) : nullptr;
  if (!patrol) return AI_STATUS_FAILED;
  ai_set_look_state(&info->awareness, AI_LOOK_SWEEP_45, AI_AIM_AUTOMATIC, -1);
  if (previous == this) return AI_STATUS_DONE;
  timestamp_set_random(info->patrol.action_timer, PATROL_CHECK_IN_MIN_MS, PATROL_CHECK_IN_MAX_MS);
  object_squad* s = ai_get_squad(info);
  if (!s) return AI_STATUS_FAILED;
  if (s->patrol_route != patrol->handle || s->patrol_point == OBJECT_HANDLE_NONE) {
    if (!on_patrol_orders(info)) return AI_STATUS_FAILED;
    if (writes_cursor(n, s)) {
      patrol_target cursor;
      patrol_join_target(patrol, &cursor, n->position);
      patrol_cursor_store(s, cursor);
    }
  }
  return AI_STATUS_DONE;
}

int default_patrol_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  object_patrol* patrol = info ? plan_patrol(n) : nullptr;
  if (!patrol) return AI_STATUS_FAILED;
  if (patrol_is_paused(patrol)) {
    ai_stop_moving(info);
    return AI_STATUS_RUNNING;
  }
  human_refresh_alert_timer(n, 0, true);
  object_squad* s = ai_get_squad(info);
  vector3 node;
  if (!s) return AI_STATUS_FAILED;
  if (!patrol_cursor_position(s, patrol, &node)) {
    // A member waits for its leader to put the squad's cursor on this patrol.
    if (!writes_cursor(n, s) && s->patrol_route != patrol->handle) {
      ai_stop_moving(info);
      return AI_STATUS_RUNNING;
    }
    return AI_STATUS_FAILED;
  }
  if (!patrol_at_node(n->position, node)) {
    if (ai_move_destination_near(info, node, PATROL_PATH_END_SQUARED, PATROL_NODE_REACHED_HEIGHT))
      return AI_STATUS_RUNNING;
    const int gait = n->team == TEAM_VURUREDO ? MOVE_RUN : MOVE_WALK;
    const int status = ai_move_result_to_status(ai_move_to(info, node, gait, -1, 1, nullptr));
    return status == AI_STATUS_FAILED ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
  }
  if (!on_patrol_orders(info)) return AI_STATUS_FAILED;
  if (!writes_cursor(n, s)) return AI_STATUS_RUNNING;
  const patrol_target current = patrol_cursor_of(s);
  script_hooks_get().raise_event(PATROL_NODE_EVENT, s->handle, current.to);
  patrol_target next;
  patrol_advance(patrol, &next, current, n->position);
  patrol_cursor_store(s, next);
  return AI_STATUS_RUNNING;
}

// ---- patrol check in ----

int patrol_check_in_action::base_cost(npc* n, const ai_goal_context& goal) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info || !goal.patrol) return -1;
  if (n->team != TEAM_VIZ && !teams_are_allied(n->team, TEAM_VIZ)) return -1;
  if (ai_activity_services_get().courier_chase_active() && ai_activity_services_get().courier_chase_is_courier_vehicle(n))
    return -1;
  const object_patrol* patrol = patrol_from_object(goal.patrol);
  if (!patrol || (patrol->patrol_flags & PATROL_NO_CHECK_IN)) return -1;
  if (n->vehicle_handle != OBJECT_HANDLE_NONE || !patrol_check_in_allowed_here(n)) return -1;
  const ai_action* running = ai_plan_action_at(&info->planner, 0);
  if (running != this && running != ai_row_action("default_patrol_action")) return -1;
  const timestamp& t = info->patrol.action_timer;
  return timestamp_valid(t) && timestamp_elapsed(t) ? PATROL_CHECK_IN_COST : -1;
}

int patrol_check_in_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  timestamp_set(info->patrol.action_timer, 0);
  ai_stop_moving(info);
  custom_reset_look(n);
  if (anim_controller* c = human_anim_controller(n); c && radio_anim() >= 0)
    anim_play_action(c, radio_anim(), -1, RADIO_PLAY_FLAGS, 1.0f, 1.0f);
  if (n->voice.persona) human_play_voice_line(CHECK_IN_LINE, n, nullptr, nullptr, 3, false, false);
  return AI_STATUS_DONE;
}

int patrol_check_in_action::update(npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return AI_STATUS_FAILED;
  if ((radio_anim() >= 0 && human_anim_action_running(n, radio_anim())) || radio_line_playing(n))
    return AI_STATUS_RUNNING;
  info->patrol.action_timer = timestamp{};
  return AI_STATUS_DONE;
}

int patrol_check_in_action::exit(npc* n, const ai_action*) {
  if (!n || !n->ai_info) return AI_STATUS_DONE;
  if (radio_anim() >= 0 && human_anim_action_running(n, radio_anim()))
    anim_stop_action(radio_anim(), human_anim_controller(n), RADIO_STOP_FRAMES);
  if (radio_line_playing(n)) human_stop_voice_line(3, n);
  return AI_STATUS_DONE;
}
