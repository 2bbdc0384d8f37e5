// The local player in the running demo: created at the territory's player start, it walks forward
// under the controls for two seconds, covering what its speed caps and the acceleration ramp
// predict (half the maximum with the walk button, the whole of it without), in the walking and
// running sub-states, with the camera following behind it.
#include <cmath>

#include "base/frame_timer.h"
#include "base/keyboard.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "camera/player_movement.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_steering.h"
#include "destruction/collision_requests.h"
#include "physics/character_proxy.h"
#include "platform/physics/kit_body.h"
#include "tests/game/demo_game.h"
#include "world/object.h"

namespace {

constexpr uint32_t FRAMES = 1000;
constexpr float SETTLE_SECONDS = 1.0f;  // the player drops onto the terrain and comes to rest first
constexpr float DRIVE_SECONDS = 2.0f;
constexpr float CM = 100.0f;

enum note : int {
  NOTE_SEEN,
  NOTE_START_X,  // centimetres, where the player was first seen
  NOTE_START_Z,
  NOTE_HAS_BODY,
  NOTE_MAXIMUM,    // the speed cap at the drive's start, mm/s
  NOTE_TRAVELLED,  // mm along the camera's forward after the drive
  NOTE_PREDICTED,  // mm the ramp predicts over the same frames
  NOTE_SIDEWAYS,   // mm off the line
  NOTE_SUB_STATE,
  NOTE_CAMERA_BEHIND,  // drive frames with the camera behind the player
  NOTE_CAMERA_FRAMES,
  NOTE_ON_FOOT_MODE,
  NOTE_DRIVE_FRAMES,
  NOTE_BODY_SPEED,
  NOTE_STEER_SPEED,
  NOTE_RISE,
  NOTE_STEPS,
  NOTE_CONTACT_SPEED,  // mm/s: the player's velocity where it would touch a building
  NOTE_PROXY_SPEED,    // mm/s: its character body's
};

bool g_walk = false;
float g_settled = 0.0f;
bool g_driving = false;
float g_driven = 0.0f;
float g_speed = 0.0f;  // the predicted speed
double g_predicted = 0.0;
vector3 g_from, g_forward;

constexpr int KEY_W = 0x11;

// Before the players' update: the keys of the drive, posted for the frame's input update to read,
// and the ramp's prediction beside them.
void drive(float) {
  player* p = local_player_get();
  const float dt = frame_time_step();
  if (!p) return;
  if (g_driven >= DRIVE_SECONDS) {
    keyboard_post(KEY_W, false, 0);
    keyboard_post(PLAYER_WALK_KEY, false, 0);
    return;
  }
  if (!g_driving) {
    g_settled += dt;
    if (g_settled < SETTLE_SECONDS || !human_on_ground(p)) return;
    g_driving = true;
    g_from = p->position;
    g_forward = camera_flat_forward();
    g_demo.notes[NOTE_MAXIMUM] = static_cast<int32_t>(std::lround(player_get_move_speeds(p).maximum * 1000.0f));
    keyboard_post(KEY_W, true, 0);
    if (g_walk) keyboard_post(PLAYER_WALK_KEY, true, 0);
  }
  const float target = player_get_move_speeds(p).maximum * (g_walk ? PLAYER_WALK_FACTOR : 1.0f);
  g_speed = std::min(target, g_speed + player_steer_step(dt, target - g_speed, PLAYER_ACCELERATION, true));
  g_predicted += static_cast<double>(g_speed) * dt;
  g_driven += dt;
  g_demo.notes[NOTE_DRIVE_FRAMES]++;
}

// After the physics step: where the player got to and where the camera stands.
void observe(float) {
  static bool added = false;
  if (!added) added = world_pass_add(WORLD_PASS_PLAYERS, "test controls", drive);
  player* p = local_player_get();
  if (!p) return;
  int32_t* notes = g_demo.notes;
  if (!notes[NOTE_SEEN]) {
    notes[NOTE_SEEN] = 1;
    notes[NOTE_START_X] = static_cast<int32_t>(std::lround(p->position.x * CM));
    notes[NOTE_START_Z] = static_cast<int32_t>(std::lround(p->position.z * CM));
  }
  notes[NOTE_HAS_BODY] = p->controller != nullptr;
  notes[NOTE_ON_FOOT_MODE] = camera_record().mode == CAMERA_MODE_ON_FOOT;
  if (!g_driving || notes[NOTE_TRAVELLED] != 0) return;
  const vector3 moved = p->position - g_from;
  const vector3 side{g_forward.z, 0.0f, -g_forward.x};
  ++notes[NOTE_CAMERA_FRAMES];
  const vector3 to_player = p->position - camera_record().position;
  if (vector3_dot(to_player, g_forward) > 0.5f) ++notes[NOTE_CAMERA_BEHIND];
  if (g_driven < DRIVE_SECONDS) return;
  notes[NOTE_TRAVELLED] = static_cast<int32_t>(std::lround(vector3_dot(moved, g_forward) * 1000.0f));
  notes[NOTE_SIDEWAYS] = static_cast<int32_t>(std::lround(std::fabs(vector3_dot(moved, side)) * 1000.0f));
  notes[NOTE_PREDICTED] = static_cast<int32_t>(std::lround(g_predicted * 1000.0));
  notes[NOTE_SUB_STATE] = p->action_sub_state;
  notes[NOTE_BODY_SPEED] =
      static_cast<int32_t>(std::lround(std::hypot(p->loco.body_velocity.x, p->loco.body_velocity.z) * 1000.0f));
  notes[NOTE_STEER_SPEED] = static_cast<int32_t>(std::lround(vector3_length(p->steer_velocity) * 1000.0f));
  notes[NOTE_RISE] = static_cast<int32_t>(std::lround(moved.y * 1000.0f));
  vector3 at_contact;
  float mass = 0.0f;
  collision_point_velocity(p, KIT_NO_OBJECT, p->position, &at_contact, &mass);
  notes[NOTE_CONTACT_SPEED] = static_cast<int32_t>(std::lround(vector3_length(at_contact) * 1000.0f));
  notes[NOTE_PROXY_SPEED] =
      static_cast<int32_t>(std::lround(vector3_length(character_proxy_get_velocity(p->controller)) * 1000.0f));
}

class player_game : public demo_game {
 protected:
  demo_result drive_for(bool walk) {
    g_walk = walk;
    g_settled = 0.0f;
    g_driving = false;
    g_driven = g_speed = 0.0f;
    g_predicted = 0.0;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(player_game, the_local_player_walks_and_runs_forward_under_the_controls_as_its_speeds_predict) {
  for (bool walk : {true, false}) {
    const demo_result r = drive_for(walk);
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.notes[NOTE_SEEN], 1) << "no local player";
    EXPECT_EQ(r.notes[NOTE_START_X], 7000) << "the demo's player start";
    EXPECT_EQ(r.notes[NOTE_START_Z], -13000);
    ASSERT_EQ(r.notes[NOTE_HAS_BODY], 1);
    EXPECT_EQ(r.notes[NOTE_ON_FOOT_MODE], 1) << "the camera follows the player";
    ASSERT_GT(r.notes[NOTE_PREDICTED], 0) << "the drive did not finish in " << r.notes[NOTE_DRIVE_FRAMES] << " frames";
    EXPECT_NEAR(r.notes[NOTE_TRAVELLED], r.notes[NOTE_PREDICTED], r.notes[NOTE_PREDICTED] * 0.05)
        << (walk ? "walking" : "running") << " with the cap " << r.notes[NOTE_MAXIMUM] << " mm/s over "
        << r.notes[NOTE_DRIVE_FRAMES] << " frames; body " << r.notes[NOTE_BODY_SPEED] << " steer "
        << r.notes[NOTE_STEER_SPEED] << " rise " << r.notes[NOTE_RISE];
    EXPECT_LT(r.notes[NOTE_SIDEWAYS], r.notes[NOTE_PREDICTED] / 20);
    EXPECT_EQ(r.notes[NOTE_SUB_STATE], walk ? HUMAN_SUB_WALK : HUMAN_SUB_RUN);
    EXPECT_EQ(r.notes[NOTE_CAMERA_BEHIND], r.notes[NOTE_CAMERA_FRAMES]) << "the camera stays behind the player";
    EXPECT_GT(r.notes[NOTE_CAMERA_FRAMES], 0);
    EXPECT_GT(r.notes[NOTE_CONTACT_SPEED], 0) << "a walking player hits a building at its body's velocity";
    EXPECT_EQ(r.notes[NOTE_CONTACT_SPEED], r.notes[NOTE_PROXY_SPEED]);
  }
}

}  // namespace
