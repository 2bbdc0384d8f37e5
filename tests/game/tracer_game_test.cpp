// Rifle tracers in the running demo game: "fire_at" fires rounds of one new rifle from just in
// front of the demo camera along its view to the ground; the rifle draws a tracer every third round
// (its "Tracer_Frequency"), so one round draws none and three rounds draw one. The tracer's head
// runs from the muzzle (the rifle mesh's muzzle tag) to the hit point over 3 ms a metre, its particles reach the
// particle renderer's lists at the hand-off while it runs, the head drawn as a thin streak a few metres long that
// travels along the shot's line, and its record and effect are gone once it has arrived.
#include <cmath>
#include <cstdio>

#include "base/console.h"
#include "base/matrix.h"
#include "effects/object_effect.h"
#include "effects/tracers.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/render_preparation.h"
#include "render/scene/particle_group.h"
#include "render/scene/particle_system.h"
#include "tests/game/demo_game.h"
#include "tests/render/demo_probes.h"
#include "weapons/hit_processing.h"

namespace {

constexpr uint32_t FRAMES = 30, ONE_ROUND_FRAME = 5, THREE_ROUNDS_FRAME = 8;
constexpr int64_t FRAME_US = 33333;
constexpr float AHEAD = 2.0f;  // the rifle's distance in front of the camera
// The rifle mesh's "muzzle_flash" tag in the rifle's frame (right, up, forward): the barrel's end.
constexpr vector3 MUZZLE_TAG{0.0f, 0.065f, 0.6f};
constexpr int NOTE_ONE_ROUND_TAKEN = 0, NOTE_TRACERS_AFTER_ONE = 1, NOTE_THREE_TAKEN = 2, NOTE_TRACERS_AFTER_THREE = 3,
              NOTE_KIND = 4, NOTE_START_OFF_MM = 5, NOTE_LENGTH_DM = 6, NOTE_DURATION_MS = 7, NOTE_FRAMES_FILED = 8,
              NOTE_HEAD_OFF_LINE_MM = 9, NOTE_HEAD_BACKWARDS = 10, NOTE_LAST_ACTIVE_FRAME = 11, NOTE_EFFECT_LEFT = 12,
              NOTE_EFFECT_RAN = 13, NOTE_BAD_ROUNDS_FIRED = 14, NOTE_HEAD_FRAMES = 15, NOTE_ONE_ROUND_HITS = 16,
              NOTE_STREAK_LONGEST_MM = 17, NOTE_STREAK_OFF_LINE_MM = 18, NOTE_STREAK_WIDEST_MM = 19,
              NOTE_STREAKS_FILED = 20, NOTE_STREAK_AHEAD = 21;

vector3 g_origin, g_aim, g_muzzle;
tracer_view g_tracer;
object_handle g_effect = OBJECT_HANDLE_NONE;
float g_last_along = -1.0f;

// The rifle and the aim point: in front of the demo camera, along its view; the muzzle is the
// rifle's tag as "fire_at" turns the rifle towards the aim point.
void place_shot() {
  const demo_probes::camera_pose pose = demo_probes::demo_camera_pose(demo_probes::content_text("tweak_table.xtbl"));
  const float yaw = pose.yaw * demo_probes::DEGREES, pitch = pose.pitch * demo_probes::DEGREES;
  const vector3 forward{std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
  g_origin = pose.position + forward * AHEAD;
  g_aim = pose.position + forward * (AHEAD + 10.0f);
  matrix33 aim;
  matrix33_from_direction(aim, g_aim - g_origin);
  g_muzzle = g_origin + aim.right * MUZZLE_TAG.x + aim.up * MUZZLE_TAG.y + aim.forward * MUZZLE_TAG.z;
}

bool fire(const char* rounds) {
  char command[200];
  std::snprintf(command, sizeof command, "fire_at %.3f %.3f %.3f %.3f %.3f %.3f rifle %s", g_origin.x, g_origin.y,
                g_origin.z, g_aim.x, g_aim.y, g_aim.z, rounds);
  return console_execute(command);
}

// The particle at the point in a draw record some effect's render group published at the last
// hand-off (what the scene files with the particle renderer when it finds the group visible; the
// renderer's own lists are filled and emptied on the render thread), with its record; null when
// there is none. A two-point particle's record comes first.
const particle_live* filed_at(const vector3& point, const particle_system_record** system = nullptr) {
  const particle_live* found = nullptr;
  for (int32_t i = 0; i < effect_instances_used(); ++i) {
    const effect_instance* instance = effect_instance_at(i);
    const rl_renderable_particles_instance_group* group = instance != nullptr ? instance->group : nullptr;
    for (int32_t m = 0; group != nullptr && m < group->filed_count; ++m) {
      const particle_system_record* s = group->filed[m].system;
      for (int32_t k = 0; s != nullptr && s->live != 0 && k < s->particle_count; ++k) {
        if (vector3_distance(s->particles[k].position, point) >= 0.01f) continue;
        const bool streak = s->templ != nullptr && s->templ->render_type == PARTICLE_TYPE_TWO_POINT;
        if (found != nullptr && !streak) continue;
        found = &s->particles[k];
        if (system != nullptr) *system = s;
        if (streak) return found;
      }
    }
  }
  return found;
}

// The distance of the point from the tracer's line, and how far along it lies (0 start, 1 end).
float off_line(const vector3& p, float* along) {
  const vector3 line = g_tracer.end - g_tracer.start;
  const float length_squared = vector3_length_squared(line);
  *along = length_squared > 0.0f ? vector3_dot(p - g_tracer.start, line) / length_squared : 0.0f;
  return vector3_distance(p, g_tracer.start + line * *along);
}

void observe(float) {
  static uint32_t frame = 0;
  int32_t* n = g_demo.notes;
  ++frame;
  if (frame == ONE_ROUND_FRAME) {
    place_shot();
    const int hits = weapon_hits_processed();
    fire("0"), fire("33"), fire("2x");
    n[NOTE_BAD_ROUNDS_FIRED] = weapon_hits_processed() - hits;
    n[NOTE_ONE_ROUND_TAKEN] = fire("1");
    n[NOTE_ONE_ROUND_HITS] = weapon_hits_processed() - hits;
    n[NOTE_TRACERS_AFTER_ONE] = tracers_active();
  }
  if (frame == THREE_ROUNDS_FRAME) {
    n[NOTE_THREE_TAKEN] = fire("3");
    n[NOTE_TRACERS_AFTER_THREE] = tracers_active();
    if (tracer_active(0, &g_tracer)) {
      n[NOTE_KIND] = g_tracer.kind;
      n[NOTE_START_OFF_MM] = int32_t(std::lround(vector3_distance(g_tracer.start, g_muzzle) * 1000.0f));
      n[NOTE_LENGTH_DM] = int32_t(std::lround(vector3_distance(g_tracer.start, g_tracer.end) * 10.0f));
      n[NOTE_DURATION_MS] = int32_t(std::lround(g_tracer.duration_ms));
      g_effect = g_tracer.effect;
    }
  }
  if (frame <= THREE_ROUNDS_FRAME || g_effect == OBJECT_HANDLE_NONE) return;
  // Frames after the shot: the head of the last frame's update was filed at its hand-off.
  tracer_view now;
  const bool active = tracer_active(0, &now);
  if (active) n[NOTE_LAST_ACTIVE_FRAME] = int32_t(frame);
  const particle_system_record* system = nullptr;
  const particle_live* head = active ? filed_at(now.head, &system) : nullptr;
  if (head != nullptr) ++n[NOTE_FRAMES_FILED];
  if (head != nullptr && system->templ != nullptr && system->templ->render_type == PARTICLE_TYPE_TWO_POINT) {
    // The head's streak as drawn: its second point on the shot's line behind it, a few metres
    // back, a few centimetres wide (its size is the half width).
    float along_head = 0.0f, along_tail = 0.0f;
    off_line(head->position, &along_head);
    const int32_t off = int32_t(std::lround(off_line(head->second_point, &along_tail) * 1000.0f));
    ++n[NOTE_STREAKS_FILED];
    n[NOTE_STREAK_OFF_LINE_MM] = std::max(n[NOTE_STREAK_OFF_LINE_MM], off);
    n[NOTE_STREAK_LONGEST_MM] =
        std::max(n[NOTE_STREAK_LONGEST_MM],
                 int32_t(std::lround(vector3_distance(head->position, head->second_point) * 1000.0f)));
    n[NOTE_STREAK_WIDEST_MM] = std::max(n[NOTE_STREAK_WIDEST_MM], int32_t(std::lround(head->size * 2000.0f)));
    if (along_tail > along_head + 1e-4f || along_tail < -1e-4f) n[NOTE_STREAK_AHEAD] = 1;
  }
  if (active && !now.finished) {
    float along = 0.0f;
    const int32_t off = int32_t(std::lround(off_line(now.head, &along) * 1000.0f));
    n[NOTE_HEAD_OFF_LINE_MM] = std::max(n[NOTE_HEAD_OFF_LINE_MM], off);
    if (along < g_last_along) n[NOTE_HEAD_BACKWARDS] = 1;
    g_last_along = along;
    ++n[NOTE_HEAD_FRAMES];
  }
  if (frame == THREE_ROUNDS_FRAME + 1) n[NOTE_EFFECT_RAN] = object_effect_from_handle(g_effect) != nullptr;
  if (frame == FRAMES) n[NOTE_EFFECT_LEFT] = object_effect_from_handle(g_effect) != nullptr;
}

class tracer_game : public demo_game {};

TEST_F(tracer_game, every_third_rifle_round_draws_a_tracer_from_the_muzzle_to_the_hit) {
  demo_camera_ = true;  // the shot runs along the demo camera's view
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  EXPECT_EQ(n[NOTE_BAD_ROUNDS_FIRED], 0) << "round counts of 0, 33 and 2x are refused";
  EXPECT_EQ(n[NOTE_ONE_ROUND_TAKEN], 1);
  EXPECT_EQ(n[NOTE_ONE_ROUND_HITS], 1) << "one round hits the ground";
  EXPECT_EQ(n[NOTE_TRACERS_AFTER_ONE], 0) << "a new rifle's first round draws no tracer";
  EXPECT_EQ(n[NOTE_THREE_TAKEN], 1);
  ASSERT_EQ(n[NOTE_TRACERS_AFTER_THREE], 1) << "its third round draws one";
  EXPECT_EQ(n[NOTE_KIND], 0) << "a plain tracer";
  EXPECT_LE(n[NOTE_START_OFF_MM], 1) << "it starts at the muzzle tag";
  // Down the view to the ground: tens of metres, 3 ms a metre.
  EXPECT_GT(n[NOTE_LENGTH_DM], 200);
  EXPECT_NEAR(n[NOTE_DURATION_MS], n[NOTE_LENGTH_DM] * 3 / 10, 1);
  const int32_t frames_running = int32_t(std::ceil(float(n[NOTE_DURATION_MS]) / (float(FRAME_US) / 1000.0f)));
  EXPECT_EQ(n[NOTE_EFFECT_RAN], 1);
  EXPECT_GE(n[NOTE_HEAD_FRAMES], frames_running - 1) << "the head moves every frame until it arrives";
  EXPECT_LE(n[NOTE_HEAD_OFF_LINE_MM], 1) << "along the line";
  EXPECT_EQ(n[NOTE_HEAD_BACKWARDS], 0) << "never back";
  EXPECT_GE(n[NOTE_FRAMES_FILED], frames_running - 1) << "its head reaches the particle renderer every frame";
  EXPECT_LE(n[NOTE_LAST_ACTIVE_FRAME], int32_t(THREE_ROUNDS_FRAME) + frames_running + 2);
  EXPECT_EQ(n[NOTE_EFFECT_LEFT], 0) << "the finished tracer's effect is gone";
  // Drawn as a thin short streak that travels along the shot, not a beam from the muzzle.
  EXPECT_GE(n[NOTE_STREAKS_FILED], frames_running - 2) << "the head is a two-point streak";
  EXPECT_LE(n[NOTE_STREAK_OFF_LINE_MM], 1) << "its back end on the shot's line";
  EXPECT_EQ(n[NOTE_STREAK_AHEAD], 0) << "behind the head, never behind the muzzle";
  EXPECT_GE(n[NOTE_STREAK_LONGEST_MM], 1000) << "a streak, not a dot";
  EXPECT_LE(n[NOTE_STREAK_LONGEST_MM], int32_t(TRACER_STREAK_LENGTH * 1000.0f) + 1) << "a few metres long";
  EXPECT_GE(n[NOTE_STREAK_WIDEST_MM], 10);
  EXPECT_LE(n[NOTE_STREAK_WIDEST_MM], 50) << "a few centimetres wide";
}

}  // namespace
