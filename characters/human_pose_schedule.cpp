/*
 * Decides for one human whether its rig is posed, how finely, and queues the matching animation
 * job. The distance gives a level of detail, visibility and importance adjust it, and a counter
 * kept in the human spreads distant poses over several frames. Queued jobs point at the shared
 * bone level table, so it must be filled first and left alone until humans_pose_jobs_finish has
 * waited for them.
 */
#include "characters/human_pose_schedule.h"

#include <algorithm>

#include "app/match_state.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_jobs.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_locomotion.h"
#include "characters/human_look.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "render/scene/render_world.h"
#include "services/interface_services.h"
#include "world/object.h"

namespace {

constexpr float SKIP_NEAR = 90.0f;
constexpr float SKIP_MIDDLE = 120.0f;
constexpr float SKIP_FAR = 180.0f;
constexpr float SKIP_MOVING_SPEED = 1.0f;

// Bone ranges of the table: [first, last] posed up to the level.
struct bone_lod_range {
  int first;
  int last;
  int32_t level;
};
// The ranges run from bone 0 to 99 without gap or overlap. Bones 11 and 12, at level 0, are posed
// only at the finest detail, while bones 0 to 6 stay in up to level 3.
constexpr bone_lod_range BONE_LOD_RANGES[] = {
    {0, 6, 3},   {7, 7, 2},   {8, 9, 1},   {10, 10, 3}, {11, 12, 0}, {13, 14, 2}, {15, 22, 3}, {23, 24, 2},
    {25, 26, 1}, {27, 30, 0}, {31, 31, 2}, {32, 36, 0}, {37, 37, 2}, {38, 48, 0}, {49, 51, 1}, {52, 99, 0},
};

int32_t g_bone_lods[HUMAN_BONE_LOD_COUNT] = {};

bool streamed_in(const human* h) { return h->has_flag_b(OBJECT_B_STREAMED_IN); }
// A throw whose object is still in the hand (taken and not yet released).
bool holds_unreleased(const human* h) { return h->throw_item != OBJECT_HANDLE_NONE && !h->throw_released; }
// A rider manning its vehicle's gun (the turret it operates) is posed and drawn at any distance.
bool mans_turret(const human* h) { return h->status.turret != OBJECT_HANDLE_NONE; }

constexpr human_pose_services SERVICE_DEFAULTS{
    .in_render_world = streamed_in, .holds_object = holds_unreleased, .operates_turret = mans_turret};
human_pose_services g_services = SERVICE_DEFAULTS;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }

// Gives -1 for a human without a controller, which can get this far on its ragdoll slot alone.
int player_of(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  return c ? c->player : -1;
}

bool cutscene() { return interface_services_get().cutscene_playing(); }

// Step 3: whether the human is hidden, and whether it is important and on screen.
bool hidden_test(human* h, float d, bool* important, bool* on_screen) {
  *on_screen = !human_is_off_screen(h);
  *important = false;
  // Players are exempt from this test; for others it comes before importance, so even a cutscene
  // does not bring them back.
  if (!is_player(h) && (!g_services.in_render_world(h) || (h->human_flags[0] & HUMAN_F0_NEVER_ACTIVE))) return true;
  *important = h->ragdoll_state == HUMAN_RAGDOLL_SIMULATED || *on_screen || h->movement_state == HUMAN_ACTION_COVER ||
               g_services.holds_object(h) || human_action_timer_running(h) || cutscene();
  if (!*important) return true;
  const bool rider = h->vehicle_handle != OBJECT_HANDLE_NONE && !g_services.operates_turret(h);
  const bool local_view = !multi_match_active() || !multi_is_host();
  // Even an important rider is hidden beyond the distance, unless it operates a turret. On the
  // host of a multiplayer match this rule is off.
  return d > HUMAN_HIDDEN_RIDER_DISTANCE && rider && local_view;
}

// Stops at the target instead of overshooting: from 0.9 towards 1.0 with a step of 0.25 it gives
// 1.0.
float approach(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// The lean (or the fixed tilt) as the modifier of slot 14 on the root.
void set_lean(human* h, int player) {
  matrix43 m;
  // The tilt takes the slot alone; the smoothed lean values stay as they were until it is zero
  // again.
  if (h->loco.tilt != 0.0f) {
    m.position = vector3{0.0f, 0.0f, h->loco.tilt};
    anim_player_set_modifier(player, ANIM_MODIFIER_OFFSET, 0, HUMAN_LEAN_SLOT, m, nullptr, 1.0f);
    return;
  }
  if (h->loco.blend_a <= 0.0f && h->loco.blend_b <= 0.0f) return;
  // The lean follows the movement as seen from the body, so the world direction is first brought
  // into the human's frame.
  vector3 local = vector3_unrotated(h->move_direction, h->orientation);
  vector3_rotate_y(local, h->strafe_yaw);
  const float scale = h->loco.blend_b * HUMAN_LEAN_SCALE;
  const float step = HUMAN_LEAN_RATE * frame_time_step();
  h->loco.lean[0] = approach(h->loco.lean[0], local.x * scale, step);
  h->loco.lean[1] = approach(h->loco.lean[1], local.z * scale, step);
  // Builds an orthonormal basis around the leaning up axis. With no lean, up is (0,1,0), right
  // becomes (1,0,0) and forward (0,0,1), which is no rotation.
  const vector3 up = vector3_normalized(vector3{h->loco.lean[0], 1.0f, h->loco.lean[1]});
  const vector3 right = vector3_normalized(vector3_cross(up, vector3{0.0f, 0.0f, 1.0f}));
  m.orientation.right = right;
  m.orientation.up = up;
  m.orientation.forward = vector3_cross(right, up);
  // The modifier replaces the root's transform, so the rest position must be filled in beside the
  // rotation.
  anim_player_get_bone_model_rest(&m.position, player, 0);
  anim_player_set_modifier(player, ANIM_MODIFIER_REPLACE, 0, HUMAN_LEAN_SLOT, m, nullptr, 1.0f);
}

human_pose_counts g_pose_counts;

// The job of a human standing on its animation: the update always, the pose unless skipped.
void add_pose_job(human* h, int player, bool hidden, bool skip, bool lean) {
  anim_job* job = anim_job_add();
  if (!job) return;
  job->player = player;
  job->dt_s = frame_time_step();
  job->flags = ANIM_JOB_UPDATE;
  anim_job_last();
  // A hidden human keeps the update flag alone, so its animation time still advances. The counter
  // is set outright, and human_pose_skipped reads it once the human is in view again.
  if (hidden) {
    h->loco.skipped_frames = HUMAN_HIDDEN_SKIPPED_FRAMES;
    return;
  }
  if (!anim_player_alloc_bones(player)) return;
  if (lean) set_lean(h, player);
  // Set for skipped frames too; only hidden humans and failed bone allocations leave it clear.
  h->human_flags[1] |= HUMAN_F1_POSE_NEEDED;
  if (skip) {
    ++h->loco.skipped_frames;
    ++g_pose_counts.skipped;
    return;
  }
  h->loco.skipped_frames = 0;
  job->flags |= ANIM_JOB_POSE | ANIM_JOB_MATRICES;
  if (!cutscene()) {
    job->flags |= ANIM_JOB_LOOK;
    job->look = human_look_controller_for_job(h);
  }
  job->levels = g_bone_lods;
  job->threshold = h->loco.anim_lod;
  ++h->loco.poses_asked;
  ++g_pose_counts.posed;
}

}  // namespace

HOOK_TABLE_DEFINE(human_pose_services, g_services, SERVICE_DEFAULTS);

human_pose_services& human_pose_services_get() { return g_services; }
void human_pose_services_reset() { g_services = SERVICE_DEFAULTS; }

void human_bone_lod_table_init() {
  for (const bone_lod_range& r : BONE_LOD_RANGES)
    for (int bone = r.first; bone <= r.last; ++bone) g_bone_lods[bone] = r.level;
}

const int32_t* human_bone_lod_table() { return g_bone_lods; }

// The comparisons are strict, so a distance exactly on a limit gets the finer level.
int human_anim_lod_for_distance(float d) {
  if (d > HUMAN_LOD_FAR) return 3;
  if (d > HUMAN_LOD_MIDDLE) return 2;
  return d > HUMAN_LOD_NEAR ? 1 : 0;
}

// k is the number of frames skipped since the last pose. A moving human at distance 100 has limit
// 1 and is posed every second frame; a still one at 200 has limit 4 and is posed every fifth.
bool human_pose_skipped(float d, float speed, int k) {
  const bool moving = speed >= SKIP_MOVING_SPEED;
  int limit;
  if (d < SKIP_NEAR)
    limit = moving ? 0 : 1;
  else if (d < SKIP_MIDDLE)
    limit = moving ? 1 : 2;
  else if (d <= SKIP_FAR)
    limit = moving ? 2 : 3;
  else
    limit = moving ? 3 : 4;
  return k < limit;
}

void human_schedule_pose(human* h) {
  if (!h || (!h->controller && h->ragdoll_slot < 0)) return;
  // Cleared before any early return, so a human that is not posed does not keep the flag from an
  // earlier call.
  h->human_flags[1] &= ~HUMAN_F1_POSE_NEEDED;
  if (h->human_flags[0] & HUMAN_F0_NO_POSE) return;
  const float d = human_lod_distance(h);
  bool important = false, on_screen = true;
  bool hidden = hidden_test(h, d, &important, &on_screen);
  int lod = human_anim_lod_for_distance(d);
  if (h->human_flags[0] & HUMAN_F0_FULL_ANIM_LOD) {
    lod = 0;
    hidden = false;
  }
  // Runs after the full-detail override and replaces its 0 as well. An important human out of view
  // gets level 1 at any distance, which also rules out skipping.
  if (important && !on_screen) lod = 1;
  if (lod > 1 && (h->human_flags[1] & HUMAN_F1_AIM_AT_LOOK_TARGET)) lod = 1;
  h->loco.anim_lod = lod;
  const bool skip = lod >= 2 && !hidden && human_pose_skipped(d, h->loco.body_speed, h->loco.skipped_frames);
  const int player = player_of(h);
  if (player < 0) return;
  // missing: the rig's bone offsets and the aim offsets prepared for the AI's queries.
  if (h->ragdoll_state == HUMAN_RAGDOLL_NONE && !h->is_dead()) human_update_look(h);
  switch (h->ragdoll_state) {
    case HUMAN_RAGDOLL_NONE: add_pose_job(h, player, hidden, skip, true); return;
    case HUMAN_RAGDOLL_GETTING_UP:
    case 3:
    case HUMAN_RAGDOLL_REQUESTED: add_pose_job(h, player, hidden, skip, false); return;
    // No job is queued here, so the animation is not advanced by this path; only the bones are
    // made ready.
    default:
      // A running, frozen or held ragdoll poses the rig itself (the post-physics pass).
      if (anim_player_alloc_bones(player)) h->human_flags[1] |= HUMAN_F1_POSE_NEEDED;
      return;
  }
}

const human_pose_counts& human_pose_counts_get() { return g_pose_counts; }

// Belongs after the last human_schedule_pose of the frame; the poses can be read once the wait
// returns.
void humans_pose_jobs_finish() {
  anim_jobs_run();
  anim_jobs_wait();
}
