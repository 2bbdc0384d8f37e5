#pragma once
// The animation level of detail of humans and their pose jobs: at the end of its think update each
// human measures its camera distance (once a frame), decides whether it is hidden or important,
// chooses a level of detail from 0 (full) to 3 and whether this frame's pose may be skipped for
// the last one, sets its body lean (or tilt) as a bone modifier, and fills a job record of the
// animation library's batch, which the locomotion pass runs on the worker threads and awaits.

#include <cstdint>

class human;

constexpr int HUMAN_BONE_LOD_COUNT = 100;
constexpr int HUMAN_LEAN_SLOT = 14;
constexpr int HUMAN_HIDDEN_SKIPPED_FRAMES = 50;
constexpr float HUMAN_LEAN_SCALE = 0.4f;
constexpr float HUMAN_LEAN_RATE = 1.4f;  // per second
constexpr float HUMAN_LOD_NEAR = 20.0f;
constexpr float HUMAN_LOD_MIDDLE = 45.0f;
constexpr float HUMAN_LOD_FAR = 70.0f;
constexpr float HUMAN_HIDDEN_RIDER_DISTANCE = 90.0f;

// What the scheduling asks of the subsystems above the characters. The game installs them.
struct human_pose_services {
  // The human's object is in the render world.
  bool (*in_render_world)(const human* h);
  // It holds an object it has not released yet.
  bool (*holds_object)(const human* h);
  // It operates a turret from its vehicle seat.
  bool (*operates_turret)(const human* h);
};
human_pose_services& human_pose_services_get();
void human_pose_services_reset();

// The bone level-of-detail table of the human rig's first 100 bones (filled at world start): the
// coarsest level at which each bone is still posed.
void human_bone_lod_table_init();
const int32_t* human_bone_lod_table();

// 3 beyond 70, 2 beyond 45, 1 beyond 20, else 0.
int human_anim_lod_for_distance(float distance);
// Whether a far human's pose is skipped this frame, by distance, body speed and frames skipped.
bool human_pose_skipped(float distance, float body_speed, int skipped_frames);
// The end of the think update: level of detail, skipping, lean and the pose job.
void human_schedule_pose(human* h);
// Poses asked for and skipped since start-up (the game's exit line shows them).
struct human_pose_counts {
  int64_t posed = 0;
  int64_t skipped = 0;
};
const human_pose_counts& human_pose_counts_get();
// Runs the frame's pose jobs on the workers and waits for them (the locomotion pass, before any
// human reads its pose).
void humans_pose_jobs_finish();
