/*
 * Works a stuck NPC free through a ladder of movement attempts, and despawns or teleports it when
 * the ladder does not help. The attempt counter, step timer and waiting flag live in the NPC's
 * pedestrian state, so they last between updates; entering resets them unless the action follows
 * itself. Each update first looks for a way to finish. Once the timer has run out, the counter
 * becomes an attempt index, the index a plan, and the plan a path request or a straight leg.
 */
#include "ai/civilian/unstick_action.h"

#include "ai/ai_despawn.h"
#include "ai/civilian/pedestrians.h"
#include "ai/combat/combat_fire.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "render/scene/render_world.h"
#include "vehicles/interaction/leaving.h"

namespace {

constexpr int MOVE_WALK = 1;
constexpr int MOVE_RUN = 2;
// Results of ai_move_to and ai_move_toward below this value count as moving.
constexpr int MOVE_FAILED = 3;
constexpr int STANCE_STANDING = 0;
constexpr int32_t WAIT_MIN_MS = 1000;
constexpr int32_t WAIT_MAX_MS = 2500;
constexpr int32_t WAIT_RUNNING_MS = 3500;
constexpr int OWN_CELL_OFFSET = 3;
constexpr float RANDOM_REACH = 20.0f;
constexpr float NEAREST_CELL_HALF = 20.0f;
constexpr float RANDOM_CELL_HALF = 50.0f;
constexpr float STRAIGHT_SPEED = 1.0f;
constexpr float TELEPORT_BEHIND_PLAYER = 5.0f;
constexpr float TELEPORT_SIGHT_RAISE = 2.0f;
constexpr float TELEPORT_SIGHT_RADIUS = 1.25f;
constexpr float TELEPORT_SPOT_RADIUS = 10.0f;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
bool stuck(const npc* n) { return ai_npc_flag_get(n, AI_NF_STUCK); }

// Reads ai_info unchecked, so callers must have tested it first.
int unstick_pace(npc* n) {
  const bool danger = ai_awareness_current_target(&n->ai_info->awareness) != nullptr;
  return danger || ambient_panic_conditions() ? MOVE_RUN : MOVE_WALK;
}

// The test ignores height. Without a nearby cell the answer is false, and the ladder starts at its
// first step.
bool inside_own_cell(const npc* n) {
  nav_handle cell = NAV_HANDLE_NONE;
  vector3 on_mesh;
  const nav_cell* c = nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &cell, false, NAV_AVOID_BLOCKED, &on_mesh);
  return c && nav_cell_contains_point_xz(c, n->position.x, n->position.z);
}

// RANDOM_REACH / 20 is 1, so the offsets are whole metres per axis; drawing 20 on both lands about
// 28 m away.
vector3 random_point(const npc* n) {
  const float dx = static_cast<float>(random_int_range(-20, 20));
  const float dz = static_cast<float>(random_int_range(-20, 20));
  return {n->position.x + dx * (RANDOM_REACH / 20.0f), n->position.y, n->position.z + dz * (RANDOM_REACH / 20.0f)};
}

bool cell_point(const vector3& centre, float half, vector3* out) {
  nav_cell* cell = nullptr;
  return nav_find_cell_in_box(centre, NAV_MESH_FOOT, vector3{half, half, half}, out, &cell);
}

// Runs attempt k; true when the NPC was set moving.
bool attempt(npc* n, int k) {
  const unstick_plan plan = unstick_attempt_plan(k);
  vector3 point;
  switch (plan.kind) {
    case UNSTICK_BACK: return unstick_move_back(n);
    case UNSTICK_NEAREST_CELL:
      return cell_point(n->position, NEAREST_CELL_HALF, &point) && unstick_move_to(n, point, false, true);
    case UNSTICK_CELL_CENTRE: {
      nav_handle handle = NAV_HANDLE_NONE;
      vector3 on_mesh;
      const nav_cell* c =
          nav_find_nearest_cell(n->position, NAV_MESH_FOOT, &handle, false, NAV_AVOID_BLOCKED, &on_mesh);
      vector3 v[3];
      if (!c || !nav_cell_vertices(c, v)) return false;
      return unstick_move_to(n, (v[0] + v[1] + v[2]) * (1.0f / 3.0f), false, true);
    }
    default:
      point = random_point(n);
      // The result is ignored: the move is still tried when the box holds no cell.
      if (plan.snap_to_mesh) cell_point(point, RANDOM_CELL_HALF, &point);
      return unstick_move_to(n, point, plan.skip_request, plan.allow_straight);
  }
}

// Where an unseen NPC with a squad is put when it cannot work free: near a random point about it,
// or 5 m behind the player when it follows a leader or the player; false when the nearest cell
// there would be in view.
bool teleport_point(npc* n, vector3* out) {
  vector3 wanted = random_point(n);
  const player* p = local_player_get();
  const bool follower = ai_follows_leader_or_player(n) || (n->ai_info->personality & AI_TRAIT_FOLLOWS_PLAYER);
  if (follower && p) {
    // The forward vector is flattened first, so the 5 m are measured level whatever the player's
    // pitch.
    const vector3 back = vector3_normalized_xz_safe(p->orientation.forward) * -TELEPORT_BEHIND_PLAYER;
    wanted = p->position + back;
  }
  if (!cell_point(wanted, RANDOM_CELL_HALF, out)) return false;
  // The sphere test answers true for a sphere the camera does not see.
  return camera_frustum_test_sphere(*out + vector3{0.0f, TELEPORT_SIGHT_RAISE, 0.0f}, TELEPORT_SIGHT_RADIUS);
}

}  // namespace

// An NPC inside its cell skips the three steps that lead back to the mesh: counter 0 gives index
// 3, a random point, where one outside gets index 0, the step back.
int unstick_attempt_index(int counter, bool inside) { return counter + (inside ? OWN_CELL_OFFSET : 0); }

// From 3 on the points are random: 3 and 4 need a path, 5 may fall back to a straight leg, and 6
// and up go straight to an unsnapped point.
unstick_plan unstick_attempt_plan(int k) {
  if (k <= 0) return {UNSTICK_BACK, false, false, false};
  if (k == 1) return {UNSTICK_NEAREST_CELL, false, false, true};
  if (k == 2) return {UNSTICK_CELL_CENTRE, false, false, true};
  return {UNSTICK_RANDOM_POINT, k < 6, k >= 6, k >= 5};
}

bool unstick_move_to(npc* n, const vector3& point, bool skip_request, bool allow_straight) {
  npc_ai_info* info = info_of(n);
  if (!info) return false;
  const int pace = unstick_pace(n);
  if (!skip_request && ai_move_to(info, point, pace, STANCE_STANDING, 1, nullptr) < MOVE_FAILED) return true;
  if (!allow_straight) return false;
  // The path gives way to one straight leg to the point.
  return ai_move_toward(point, info, pace, STANCE_STANDING, STRAIGHT_SPEED) < MOVE_FAILED;
}

bool unstick_move_back(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return false;
  // There is no straight fallback here; a refused request makes the attempt fail.
  return ai_move_to(info, n->move_target, unstick_pace(n), STANCE_STANDING, 1, nullptr) < MOVE_FAILED;
}

int unstick_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info || n->vehicle_handle != OBJECT_HANDLE_NONE || !stuck(n)) return AI_STATUS_FAILED;
  ai_stop_moving(info);
  // A re-entry from the action itself keeps the counter, so the ladder goes on where it was.
  // Otherwise the timer is set to run out at once and the first attempt comes without a wait.
  if (previous != this) {
    timestamp_set(info->pedestrian.step_timer, 0);
    info->pedestrian.attempts = 0;
    info->pedestrian.flags &= ~AI_PED_WAITING;
  }
  return AI_STATUS_DONE;
}

int unstick_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_pedestrian_state& s = info->pedestrian;
  if (n->team != TEAM_CIVILIAN) combat_engage_target(n, false);
  // Caught on a vehicle: the vehicle passes the NPC through one of its seats.
  if (human_unstick_into_vehicle(n, nullptr)) {
    ai_npc_flag_set(n, AI_NF_STUCK, false);
    return AI_STATUS_DONE;
  }
  if (!stuck(n)) {
    // Free again: it walks on for 3 s before the action ends.
    if (!(s.flags & AI_PED_WAITING)) {
      s.flags |= AI_PED_WAITING;
      timestamp_set(s.step_timer, 0);
      return AI_STATUS_RUNNING;
    }
    return timestamp_time_since(s.step_timer) > UNSTICK_SETTLE_MS ? AI_STATUS_DONE : AI_STATUS_RUNNING;
  }
  // Stuck again before settling: the timer goes back to being a wait, while the attempt counter is
  // kept.
  if (s.flags & AI_PED_WAITING) {
    s.flags &= ~AI_PED_WAITING;
    timestamp_set_random(s.step_timer, WAIT_MIN_MS, WAIT_MAX_MS);
  }
  // This comes before the timer checks, so after four attempts the NPC can vanish on the first
  // update that finds it off screen.
  if (s.attempts > UNSTICK_ATTEMPTS_BEFORE_DESPAWN) {
    ai_npc_flag_set(n, AI_NF_IDLE_DESPAWN_ALLOWED, true);
    if (n->is_off_screen() && !ai_get_squad(info)) {
      ai_despawn(true, info);
      return AI_STATUS_DONE;
    }
    // The permission covers only the despawn above and is withdrawn before the teleport is tried.
    ai_npc_flag_set(n, AI_NF_IDLE_DESPAWN_ALLOWED, false);
    vector3 to;
    if (n->is_off_screen() && teleport_point(n, &to)) {
      human_teleport(n, to, matrix33(), TELEPORT_SPOT_RADIUS, false);
      return AI_STATUS_DONE;
    }
  }
  // The timer is invalid after an attempt that set the NPC moving; the movement gets this long to
  // work before the next attempt.
  if (!timestamp_valid(s.step_timer)) {
    if (n->move_mode == MOVE_RUN)
      timestamp_set(s.step_timer, WAIT_RUNNING_MS);
    else
      timestamp_set_random(s.step_timer, WAIT_MIN_MS, WAIT_MAX_MS);
    return AI_STATUS_RUNNING;
  }
  if (!timestamp_elapsed(s.step_timer)) return AI_STATUS_RUNNING;
  const bool moved = attempt(n, unstick_attempt_index(s.attempts, inside_own_cell(n)));
  // Refused attempts count too.
  ++s.attempts;
  // A refused attempt leaves the timer run out, so the next update tries the next step without
  // waiting.
  if (moved) s.step_timer = timestamp{};
  return AI_STATUS_RUNNING;
}
