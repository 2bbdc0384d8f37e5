// The demo walk replayed headless as "-input demo_walk.txt" replays it, at 30 frames a second: the
// local player stands still on its feet, walks with the walk key, runs, turns with the mouse,
// stops and stands again, in the base states, sub-states and clips of each phase and at the speeds
// its caps give, on the terrain and with the camera behind it; the same run twice lands on the same
// bits; and the scripted pad's stick walks below a deflection of 0.65 and runs above it. A player
// that stands or runs is in the locomotion state "run" (27) with the run clip; walking is "walk"
// (24) with the walk clip.
#include <cmath>
#include <cstring>
#include <string>

#include "base/frame_timer.h"
#include "base/gamepad.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "camera/controls/control_presets.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_steering.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"

namespace {

// The marks of "demo_walk.txt" (frames from the level start, 30 a second).
constexpr int WALK_FROM = 30;
constexpr int RUN_FROM = 120;
constexpr int TURN_FROM = 180;
constexpr int TURN_TO = 195;
constexpr int STOP_AT = 210;
constexpr int LAST_FRAME = 275;
// The stretches measured: the standing second's last third (the player drops onto the terrain
// from its start point first), each gait's last second before the next mark (its blend and ramp
// are over).
constexpr int STAND_FROM = 20;
constexpr int WALK_MEASURED = 90;
constexpr int RUN_MEASURED = 150;
constexpr uint32_t LOAD_FRAMES = 8;  // more than the level's start takes
constexpr int64_t FRAME_US = 33333;
constexpr int BASE_WALK = 24, BASE_RUN = 27;
// A stop comes to rest within the tree's state blend (0.2 s) and a second.
constexpr int STOP_LIMIT_MS = 1200;

enum mark : int {
  MARK_SEEN,
  MARK_LAST_FRAME,
  MARK_STAND_MOVED_MM,  // the standing stretch's drift
  MARK_STAND_WRONG,     // standing frames not in "run" and sub-state 0
  MARK_FOOT_OFF_MM,     // the nearer foot bone's largest distance from the terrain while standing
  MARK_WALK_WRONG,      // measured walking frames not in "walk", sub-state 1 or the walk clip
  MARK_WALK_SPEED,      // mm/s over the measured stretch
  MARK_WALK_EXPECTED,   // mm/s the caps and the stick give
  MARK_RUN_WRONG,
  MARK_RUN_SPEED,
  MARK_RUN_EXPECTED,
  MARK_TURN_CROSS,     // the heading change of the turn (y of before x after, x1000)
  MARK_STAND_AGAIN,    // the first frame after the stop in "run" and sub-state 0 (-1 never)
  MARK_HEIGHT_OFF_MM,  // the largest height distance from the terrain over the walk
  MARK_CAMERA_BEHIND,  // frames with the camera behind the player
  MARK_CAMERA_FRAMES,
  MARK_END_X,  // the bits of the final position
  MARK_END_Y,
  MARK_END_Z,
  MARK_PAD_SUB_STATE,  // the sub-state at the end of a pad's held stretch
  MARK_PAD_CONNECTED,
};

struct walk_sample {
  vector3 from;
  vector3 heading;  // the move's direction before the turn
  float expected = 0.0f;
};
walk_sample g_walk, g_run;
vector3 g_stand_from, g_turn_from;

int32_t bits(float value) {
  int32_t out = 0;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

int base_state(const player* p) {
  const anim_controller* c = human_anim_controller(p);
  return c && c->base_slot ? c->base_slot->action : -1;
}

// The animation row the base slot weighs most.
int dominant_row(const player* p) {
  const anim_controller* c = human_anim_controller(p);
  if (!c || !c->base_slot) return -1;
  const anim_slot& s = *c->base_slot;
  return (s.flags & ANIM_SLOT_BLEND_TREE) ? anim_blend_tree_dominant(s) : s.anim;
}

float terrain_below(const vector3& at) {
  float height = 0.0f;
  return terrain_height_at(at.x, at.z, true, &height, nullptr) ? height : at.y;
}

// The nearer foot bone's distance from the terrain under it: the standing player holds the run
// clip's first frame (the locomotion state of a player at rest), one foot planted, one lifted.
float feet_off_ground(const player* p) {
  const anim_controller* c = human_anim_controller(p);
  if (!c) return 1.0f;
  const matrix43 object{p->orientation, p->position};
  float nearest = 1.0f;
  for (const char* name : {"l-foot", "r-foot"}) {
    vector3 at;
    matrix33 orientation;
    const int bone = anim_player_find_bone(c->player, name);
    if (bone < 0 || !anim_player_get_bone_world_transform(c->player, bone, object, {}, &at, &orientation)) return 1.0f;
    nearest = std::min(nearest, std::fabs(at.y - terrain_below(at)));
  }
  return nearest;
}

int max_note(int32_t* notes, int index, int32_t value) { return notes[index] = std::max(notes[index], value); }

bool on_clip(const player* p, const char* clip) { return dominant_row(p) == anim_action_row_find(clip); }

bool standing(const player* p) {
  return base_state(p) == BASE_RUN && p->action_sub_state == HUMAN_SUB_STILL && on_clip(p, "run.anim");
}

void observe_stand(const player* p, int f, int32_t* notes) {
  if (f == STAND_FROM) g_stand_from = p->position;
  if (f < STAND_FROM || f >= WALK_FROM) return;
  if (!standing(p)) ++notes[MARK_STAND_WRONG];
  max_note(notes, MARK_FOOT_OFF_MM, mm(feet_off_ground(p)));
  if (f == WALK_FROM - 1) notes[MARK_STAND_MOVED_MM] = mm(vector3_length(p->position - g_stand_from));
}

// One gait's measured second: its states every frame, then its mean horizontal speed.
void observe_gait(const player* p, int f, int from, int to, int state, int sub_state, walk_sample* sample,
                  int32_t* notes, int wrong, int speed, int expected) {
  if (f < from || f >= to) return;
  if (f == from) {
    sample->from = p->position;
    sample->expected = player_get_move_speeds(p).maximum * (sub_state == HUMAN_SUB_WALK ? 0.5f : 1.0f);
  }
  const bool right = base_state(p) == state && p->action_sub_state == sub_state &&
                     on_clip(p, sub_state == HUMAN_SUB_WALK ? "walk.anim" : "run.anim");
  if (!right) ++notes[wrong];
  if (f != to - 1) return;
  const vector3 moved = p->position - sample->from;
  const float seconds = static_cast<float>(to - 1 - from) * FRAME_US / 1e6f;
  notes[speed] = mm(std::hypot(moved.x, moved.z) / seconds);
  notes[expected] = mm(sample->expected);
  sample->heading = vector3_normalized(vector3{moved.x, 0.0f, moved.z});
}

void observe_walk(float) {
  const player* p = local_player_get();
  const int f = static_cast<int>(input_script_frame_number()) - 1;  // the frame whose input was posted
  if (!p || f < 0) return;
  int32_t* notes = g_demo.notes;
  notes[MARK_SEEN] = 1;
  notes[MARK_LAST_FRAME] = f;
  observe_stand(p, f, notes);
  observe_gait(p, f, WALK_MEASURED, RUN_FROM, BASE_WALK, HUMAN_SUB_WALK, &g_walk, notes, MARK_WALK_WRONG,
               MARK_WALK_SPEED, MARK_WALK_EXPECTED);
  observe_gait(p, f, RUN_MEASURED, TURN_FROM, BASE_RUN, HUMAN_SUB_RUN, &g_run, notes, MARK_RUN_WRONG, MARK_RUN_SPEED,
               MARK_RUN_EXPECTED);
  if (f == TURN_FROM) g_turn_from = p->position;
  if (f == STOP_AT - 1) {
    const vector3 moved = p->position - g_turn_from;
    const vector3 after = vector3_normalized(vector3{moved.x, 0.0f, moved.z});
    notes[MARK_TURN_CROSS] = mm(g_run.heading.z * after.x - g_run.heading.x * after.z);
  }
  if (f >= STOP_AT && notes[MARK_STAND_AGAIN] < 0 && standing(p)) notes[MARK_STAND_AGAIN] = f;
  if (f >= STAND_FROM) max_note(notes, MARK_HEIGHT_OFF_MM, mm(std::fabs(p->position.y - terrain_below(p->position))));
  ++notes[MARK_CAMERA_FRAMES];
  if (vector3_dot(p->position - camera_record().position, camera_flat_forward()) > 0.5f) ++notes[MARK_CAMERA_BEHIND];
  notes[MARK_END_X] = bits(p->position.x);
  notes[MARK_END_Y] = bits(p->position.y);
  notes[MARK_END_Z] = bits(p->position.z);
}

// The first run's observer starts its records afresh (each run is its own forked copy).
void observe_walk_first(float dt) {
  static bool started = false;
  if (!started) {
    started = true;
    g_demo.notes[MARK_STAND_AGAIN] = -1;
  }
  observe_walk(dt);
}

// The pad runs: the player picks the pad scheme (the keyboard's stays on while a pad is plugged in,
// as the options menu would), then the sub-state once the stick has been held a second and a half.
constexpr int PAD_FROM = 30, PAD_CHECK = 75;
void observe_pad(float) {
  const player* p = local_player_get();
  const int f = static_cast<int>(input_script_frame_number()) - 1;
  if (f == 0) control_config_set_preset(CONTROL_SCHEME_PAD_XINPUT);
  if (!p || f != PAD_CHECK) return;
  g_demo.notes[MARK_PAD_SUB_STATE] = p->action_sub_state;
  g_demo.notes[MARK_PAD_CONNECTED] = gamepad_is_connected(0);
}

class input_script_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(input_script_game, the_demo_walk_passes_every_mark_and_repeats_to_the_bit) {
  input_ = "demo_walk.txt";
  demo_result runs[2];
  for (demo_result& r : runs) r = run(nullptr, LOAD_FRAMES + LAST_FRAME, observe_walk_first);
  const int32_t* n = runs[0].notes;
  ASSERT_EQ(runs[0].exit_code, 0);
  ASSERT_EQ(n[MARK_SEEN], 1) << "no local player";
  ASSERT_GE(n[MARK_LAST_FRAME], STOP_AT + 45) << "the replay did not reach the final stand";
  // Standing: still, on its feet.
  EXPECT_EQ(n[MARK_STAND_WRONG], 0) << "standing frames out of \"run\" or sub-state 0";
  EXPECT_LT(n[MARK_STAND_MOVED_MM], 10);
  // The run clip's first frame, which a player at rest holds, carries both feet up to 23 cm off the
  // ground (a clip keyed a metre off its rest would put them a metre up).
  EXPECT_LE(n[MARK_FOOT_OFF_MM], 250) << "no foot bone near the terrain while standing";
  // Walking and running at the speeds of the caps and the stick.
  EXPECT_EQ(n[MARK_WALK_WRONG], 0) << "walking frames out of \"walk\", sub-state 1 or the walk clip";
  EXPECT_NEAR(n[MARK_WALK_SPEED], n[MARK_WALK_EXPECTED], n[MARK_WALK_EXPECTED] * 0.1);
  EXPECT_EQ(n[MARK_RUN_WRONG], 0) << "running frames out of \"run\", sub-state 2 or the run clip";
  EXPECT_NEAR(n[MARK_RUN_SPEED], n[MARK_RUN_EXPECTED], n[MARK_RUN_EXPECTED] * 0.1);
  EXPECT_GT(n[MARK_WALK_EXPECTED], 0);
  EXPECT_LT(n[MARK_TURN_CROSS], -100) << "the mouse turns the run to the left";
  // The stop: standing again within its blend and a second.
  ASSERT_GE(n[MARK_STAND_AGAIN], STOP_AT) << "never standing again";
  EXPECT_LE((n[MARK_STAND_AGAIN] - STOP_AT) * FRAME_US / 1000, STOP_LIMIT_MS);
  EXPECT_LE(n[MARK_HEIGHT_OFF_MM], 100) << "the height follows the terrain";
  EXPECT_EQ(n[MARK_CAMERA_BEHIND], n[MARK_CAMERA_FRAMES]) << "the camera stays behind the player";
  for (int note : {MARK_END_X, MARK_END_Y, MARK_END_Z}) EXPECT_EQ(runs[1].notes[note], n[note]) << "bit for bit";
}

TEST_F(input_script_game, the_scripted_pad_runs_above_a_deflection_of_0_65_and_walks_below) {
  static input_script script;
  armed_input_ = &script;
  struct pad_case {
    float deflection;
    int sub_state;
  } cases[] = {{0.66f, HUMAN_SUB_RUN}, {0.65f, HUMAN_SUB_WALK}};
  for (const pad_case& c : cases) {
    SCOPED_TRACE(c.deflection);
    // The device's value that reads as the deflection once the dead zone is taken off.
    const float raw = GAMEPAD_DEFAULT_DEAD_ZONE + c.deflection * (1.0f - GAMEPAD_DEFAULT_DEAD_ZONE);
    const std::string text = std::to_string(PAD_FROM) + " pad axis 1 " + std::to_string(raw) + "\n";
    ASSERT_TRUE(input_script_parse(text.data(), text.size(), &script)) << thread_scratch_text();
    const demo_result r = run(nullptr, LOAD_FRAMES + PAD_CHECK + 2, observe_pad);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.notes[MARK_PAD_CONNECTED], 1) << "the scripted pad is the first pad";
    EXPECT_EQ(r.notes[MARK_PAD_SUB_STATE], c.sub_state);
  }
}

}  // namespace
