// The demo walker in the demo territory, headless: it streams in beside the site, rests crouched,
// keeps every part body on its bone and stands with both feet on the ground; driven by
// "demo_walker.txt" it walks, strafes, stands and strikes.
#include "destruction/explosion_requests.h"
#include "physics/rigid_body.h"
#include "tests/game/demo_game.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/walker/walker.h"

namespace {

constexpr uint32_t FRAMES = 90;
constexpr object_handle DEMO_WALKER = 0x880000e8;
constexpr float MILLI = 1000.0f;

enum note { NOTE_SEEN, NOTE_CROUCHED, NOTE_X_MM, NOTE_Z_MM, NOTE_PART_OFF_MM, NOTE_DROP_MM, NOTE_FEET_WEIGHTED };

// Every frame once the walker is in: how far its parts are from their bones, its feet's drops.
void observe(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  n[NOTE_SEEN] = 1;
  n[NOTE_CROUCHED] = walker_base_state(w) == WALKER_ANIM_CROUCH ? 1 : 0;
  n[NOTE_X_MM] = static_cast<int32_t>(w->position.x * MILLI);
  n[NOTE_Z_MM] = static_cast<int32_t>(w->position.z * MILLI);
  float off = 0.0f;
  for (uint32_t i = 0; i < w->model.part_count; ++i) {
    vector3 bone, body;
    matrix33 o;
    if (w->model.parts[i].body == BODY_NONE || !walker_bone_world(w, w->model.part_bones[i], &bone, &o) ||
        !physkit_body_get_transform(w->model.parts[i].body, &body, &o))
      continue;
    off = std::max(off, vector3_distance(bone, body));
  }
  n[NOTE_PART_OFF_MM] = static_cast<int32_t>(off * MILLI);
  n[NOTE_DROP_MM] = static_cast<int32_t>(std::max(std::fabs(w->legs[0].drop), std::fabs(w->legs[1].drop)) * MILLI);
  n[NOTE_FEET_WEIGHTED] = (w->legs[0].ik_weight > 0.0f ? 1 : 0) + (w->legs[1].ik_weight > 0.0f ? 1 : 0);
}

class walker_game : public demo_game {};

TEST_F(walker_game, the_demo_walker_rests_crouched_beside_the_site_on_its_bones_and_feet) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_SEEN], 1) << "the walker streamed in";
  EXPECT_EQ(n[NOTE_CROUCHED], 1) << "it rests crouched";
  EXPECT_NEAR(n[NOTE_X_MM], 76000, 1000) << "where it was placed";
  EXPECT_NEAR(n[NOTE_Z_MM], -112000, 1000);
  EXPECT_LT(n[NOTE_PART_OFF_MM], 200) << "every part body on its bone";
  EXPECT_LT(n[NOTE_DROP_MM], 150) << "the ground under both feet is where the walker stands";
  EXPECT_EQ(n[NOTE_FEET_WEIGHTED], 2) << "both feet planted";
}

// ---- the driven walker ----

enum drive_note {
  DRIVE_SEEN = 0,
  DRIVE_START_X_MM,
  DRIVE_START_Z_MM,
  DRIVE_FARTHEST_MM,
  DRIVE_STATES,  // the base states in the order first seen: 1 walk, 2 strafe right, 3 stand
  DRIVE_STATE_COUNT,
  DRIVE_SMASHES,       // the most smash requests of the walker waiting at once
  DRIVE_SMASH_FRAMES,  // frames in which one waited
  DRIVE_SMASH_OFF_MM,
  DRIVE_FOOTPRINTS,
  DRIVE_DRIVER,
};

int32_t state_code(int state) {
  return state == WALKER_ANIM_WALK ? 1 : state == WALKER_ANIM_WALK_RIGHT ? 2 : state == WALKER_ANIM_STAND ? 3 : 0;
}

void observe_drive(float) {
  walker* w = walker_from_handle(DEMO_WALKER);
  if (!w || !w->model_active) return;
  int32_t* n = g_demo.notes;
  if (!n[DRIVE_SEEN]) {
    n[DRIVE_SEEN] = 1;
    n[DRIVE_START_X_MM] = static_cast<int32_t>(w->position.x * MILLI);
    n[DRIVE_START_Z_MM] = static_cast<int32_t>(w->position.z * MILLI);
  }
  if (w->driver_handle != OBJECT_HANDLE_NONE) n[DRIVE_DRIVER] = 1;
  const float dx = w->position.x - n[DRIVE_START_X_MM] / MILLI, dz = w->position.z - n[DRIVE_START_Z_MM] / MILLI;
  n[DRIVE_FARTHEST_MM] = std::max(n[DRIVE_FARTHEST_MM], static_cast<int32_t>(std::sqrt(dx * dx + dz * dz) * MILLI));
  // The states in turn: a new code joins the list when it differs from the last one listed.
  const int32_t code = state_code(walker_base_state(w));
  if (code && n[DRIVE_STATE_COUNT] < 6 && (n[DRIVE_STATES] % 10) != code) {
    n[DRIVE_STATES] = n[DRIVE_STATES] * 10 + code;
    ++n[DRIVE_STATE_COUNT];
  }
  // A smash: queued by the walker's pre-physics step, waiting until the explosions' pass runs it.
  int32_t waiting = 0;
  for (int k = 0; k < explosion_requests_waiting(); ++k) {
    const explosion_request* r = explosion_request_at(k);
    if (!r || r->info != walker_effects_get().large_smash || r->owner != w->handle) continue;
    if (++waiting > 1 || n[DRIVE_SMASH_FRAMES] > 0) continue;
    const vector3 ahead = w->position + w->orientation.forward * 4.85f;
    n[DRIVE_SMASH_OFF_MM] = static_cast<int32_t>(vector3_distance(ahead, r->position) * MILLI);
  }
  n[DRIVE_SMASHES] = std::max(n[DRIVE_SMASHES], waiting);
  if (waiting) ++n[DRIVE_SMASH_FRAMES];
  n[DRIVE_FOOTPRINTS] = std::max(n[DRIVE_FOOTPRINTS], tire_track_ring_live());
}

TEST_F(walker_game, the_demo_script_walks_strafes_stands_and_strikes_once_leaving_footprints) {
  frame_time_us_ = 33333;  // the script's seconds at 30 frames a second
  const demo_result r = run("demo_walker.txt", 420, observe_drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[DRIVE_SEEN], 1);
  EXPECT_EQ(n[DRIVE_DRIVER], 1) << "the player drives it";
  EXPECT_GT(n[DRIVE_FARTHEST_MM], 10000) << "it walks more than 10 m";
  EXPECT_EQ(n[DRIVE_STATES] % 1000, 123) << "walk, strafe right and stand in turn (" << n[DRIVE_STATES] << ")";
  EXPECT_GT(n[DRIVE_SMASH_FRAMES], 0) << "a smash";
  EXPECT_EQ(n[DRIVE_SMASHES], 1) << "one smash";
  EXPECT_LT(n[DRIVE_SMASH_OFF_MM], 100) << "4.85 m ahead of it";
  EXPECT_GT(n[DRIVE_FOOTPRINTS], 0) << "footprints in the fade ring";
}

}  // namespace
