// The danger measure of a predicted path, its urgency, the passes' slices and the shot check's
// refusals.
#include "ai/danger_passes.h"

#include <gtest/gtest.h>

#include "ai/perception.h"
#include "tests/ai/awareness_fixture.h"

namespace danger_passes_cases {
namespace {

using awareness_testing::awareness_test;

TEST(path_danger, danger_along_the_two_segments_as_a_table) {
  // Falling from 10 m ahead toward the point: now, after 1 s, after 2 s; radius 1.
  const ai_danger_path path{{{0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, -2.0f}}, 1.0f};
  struct row {
    const char* name;
    vector3 point;
    // The moment on the path, in seconds from now, that threatens the point; -1 when none does.
    float danger;
  };
  // Reach is 1 + 1.9 = 2.9 m. The second point lies 2.8 m from the one-second position, so it gets
  // exactly 1 and not the 1.35 of its place along the segment (2.8 of 8 m). At z = 2 that position
  // is 4 m off, so the fraction counts: 1 + 4 / 8 = 1.5.
  const row rows[] = {
      {"inside radius + 1.9 of the object now", {0.0f, 0.0f, 7.2f}, 0.0f},
      {"past the first segment's end", {0.0f, 0.0f, 6.0f - 2.8f}, 1.0f},
      {"halfway along the second segment", {0.0f, 0.0f, 2.0f}, 1.5f},
      {"beside the path within reach", {2.5f, 0.0f, 2.0f}, 1.5f},
      {"beside the path out of reach", {3.0f, 0.0f, 2.0f}, -1.0f},
      {"behind the end", {0.0f, 0.0f, -6.0f}, -1.0f},
  };
  for (const row& r : rows) EXPECT_NEAR(ai_path_danger(path, r.point), r.danger, 1e-4f) << r.name;
}

TEST(path_danger, urgency_maps_zero_to_two_onto_a_tenth_to_ten) {
  // The three values lie on one line, 0.1 + 4.95 * danger, so a later danger gives the larger
  // number.
  EXPECT_FLOAT_EQ(ai_danger_urgency(0.0f), 0.1f);
  EXPECT_FLOAT_EQ(ai_danger_urgency(1.0f), 5.05f);
  EXPECT_FLOAT_EQ(ai_danger_urgency(2.0f), 10.0f);
}

class danger_world_test : public awareness_test {};

TEST_F(danger_world_test, characters_without_bodies_make_no_record_and_the_cursor_moves_by_its_slice) {
  npc* n = thinker();
  for (int i = 0; i < 5; ++i) make_npc({2.0f * i, 0.0f, 5.0f}, "civilian");
  ai_heavy_threat heavy;
  ai_thrown_threat thrown;
  EXPECT_FALSE(ai_heavy_threat_init(&heavy, n));
  EXPECT_FALSE(ai_thrown_threat_init(&thrown, n));
  // The round and record counts expected below hold only from a fresh start.
  ai_danger_passes_reset();
  ai_danger_passes_update();
  const ai_danger_pass_stats& s = ai_danger_pass_stats_get();
  EXPECT_EQ(s.heavy_records, 0);
  // Fewer objects than one slice (n / 15 + 50): one frame walks the whole list.
  EXPECT_EQ(s.heavy_rounds, 0);
  // A round is counted on the update after the one that reached the list's end.
  ai_danger_passes_update();
  EXPECT_EQ(ai_danger_pass_stats_get().heavy_rounds, 1);
  EXPECT_EQ(ai_awareness_count(aw(n), AI_AW_HAZARD), 0);
}

TEST_F(danger_world_test, the_shot_check_refuses_without_a_firearm_or_target) {
  npc* n = thinker();
  npc* t = make_npc({0.0f, 0.0f, 10.0f}, "ally");
  EXPECT_FALSE(ai_shot_check(aw(n), nullptr, nullptr));
  // The target is real here, so the missing firearm is what refuses; the next line confirms there
  // is none.
  EXPECT_FALSE(ai_shot_check(aw(n), t, nullptr)) << "no weapon";
  EXPECT_EQ(ai_npc_firearm(n), nullptr);
}

}  // namespace
}  // namespace danger_passes_cases
