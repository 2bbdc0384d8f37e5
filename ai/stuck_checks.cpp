#include "ai/stuck_checks.h"

#include "ai/npc_ai_info.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "base/hook_table.h"
#include "base/timestamp.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"

namespace {

bool nobody_followed(const npc*) { return false; }

constexpr ai_stuck_hooks DEFAULTS{.follows_leader_or_player = nobody_followed};
ai_stuck_hooks g_hooks = DEFAULTS;

constexpr uint32_t HUMAN_STATE_LEFT_OUT = 0x2;  // state byte bit 1: not checked

bool participates(npc* n) { return !n->is_dead() && !(n->human_state_flags & HUMAN_STATE_LEFT_OUT); }

bool follows(const npc* n) { return ai_stuck_hooks_get().follows_leader_or_player(n); }

bool tries_to_move(const npc* n) {
  const bool moving_state = n->move_mode == HUMAN_MODE_PATH || n->move_mode == HUMAN_MODE_PATH_2;
  return follows(n) || (moving_state && human_has_path(n));
}

void visit_short(npc* n, void*) {
  if (participates(n)) npc_stuck_check_one(n);
}
void visit_long(npc* n, void*) {
  if (participates(n)) npc_long_stuck_check_one(n);
}

}  // namespace

HOOK_TABLE_DEFINE(ai_stuck_hooks, g_hooks, DEFAULTS);

void ai_stuck_hooks_reset() { g_hooks = DEFAULTS; }
ai_stuck_hooks& ai_stuck_hooks_get() { return g_hooks; }

void npc_stuck_check_one(npc* n) {
  if (!n) return;
  npc_stuck_state& s = n->stuck;
  // A human standing still keeps no sample: the next move starts a fresh one, so it is not judged
  // on its first frame against where it stood before it set off.
  if (!tries_to_move(n)) {
    s.short_timer = timestamp{};
    return;
  }
  const bool due = !timestamp_valid(s.short_timer) || timestamp_time_since(s.short_timer) > AI_STUCK_SAMPLE_MS;
  if (!due) return;
  const bool first = !timestamp_valid(s.short_timer);
  s.move_flags &= ~(NPC_MOVE_STUCK | NPC_MOVE_STUCK_STOPPED);
  const float d2 = vector3_distance_squared(s.short_position, n->position);
  timestamp_set(s.short_timer, 0);
  s.short_position = n->position;
  // A turn is no sign of being stuck: on the spot, or along the path's arc while the walker comes
  // round at all (one whose next waypoint lies behind it makes little headway there, and stopped
  // it would start the same arc again every second); one that stands still on its arc is stuck.
  const bool coming_round = (n->path.path_flags & PATH_FLAG_ARC) && d2 > AI_STUCK_ARC_MOVED_SQUARED;
  if (first || human_action_group_playing(n, AI_ANIM_TURN_ON_SPOT) || coming_round) return;
  if (d2 > AI_STUCK_DISTANCE_SQUARED || n->current_speed > AI_STUCK_SPEED) return;
  s.move_flags |= NPC_MOVE_STUCK_STOPPED;
  if (n->ai_info) {
    ai_stop_moving(n->ai_info);
    n->ai_info->planner.flags |= AI_PLANNER_REPLAN | AI_PLANNER_REEVALUATE;
  }
  s.move_flags |= NPC_MOVE_STUCK;
  n->path.path_flags &= ~PATH_FLAG_ARC;
}

void npc_long_stuck_check_one(npc* n) {
  if (!n) return;
  npc_stuck_state& s = n->stuck;
  const bool moving = n->move_mode == HUMAN_MODE_PATH || (s.move_flags & NPC_MOVE_KEEP_LONG);
  if (moving && !timestamp_valid(s.long_timer)) {
    timestamp_set(s.long_timer, 0);
    s.long_position = n->position;
  } else if (!moving && timestamp_valid(s.long_timer)) {
    s.long_accumulated_ms += timestamp_time_since(s.long_timer);
    s.long_timer = timestamp{};
  }
  const int32_t running = timestamp_valid(s.long_timer) ? timestamp_time_since(s.long_timer) : 0;
  const int32_t total = s.long_accumulated_ms + running;
  const bool short_limit = follows(n);
  const int32_t limit = short_limit ? AI_LONG_STUCK_FOLLOW_MS : AI_LONG_STUCK_MS;
  const float radius_squared = short_limit ? AI_LONG_STUCK_FOLLOW_SQUARED : AI_LONG_STUCK_SQUARED;
  if (vector3_distance_squared(s.long_position, n->position) > radius_squared) {
    if (timestamp_valid(s.long_timer)) timestamp_set(s.long_timer, 0);
    s.long_position = n->position;
    s.long_accumulated_ms = 0;
    s.move_flags &= ~NPC_MOVE_STUCK_LONG;
  } else if (total >= limit) {
    s.move_flags |= NPC_MOVE_STUCK_LONG;
  }
}

void npc_stuck_check() { npcs_for_each(visit_short, nullptr); }
void npc_long_stuck_check() { npcs_for_each(visit_long, nullptr); }

void npc_stuck_checks_run() {
  npc_stuck_check();
  npc_long_stuck_check();
}
