// The combat movement probes: a step against a manned turret's fire line and the squad leader's
// line of fire, and the strafe offset against a target too close.
#include "ai/combat/combat_probes.h"

#include <gtest/gtest.h>

#include "tests/ai/behaviour_bed.h"

namespace combat_probes_cases {
namespace {

TEST(combat_probes, a_step_crosses_a_turret_fire_line_only_ahead_of_the_muzzle_and_past_its_first_tenth) {
  // The muzzle at the origin fires along +z for 100 m with a narrow cone.
  const vector3 muzzle{0.0f, 0.0f, 0.0f}, forward{0.0f, 0.0f, 1.0f};
  const float cone = 0.01f;
  struct row {
    vector3 from, to;
    bool crosses;
    const char* what;
  };
  const row rows[] = {
      {{-5.0f, 0.8f, 20.0f}, {5.0f, 0.8f, 20.0f}, true, "0.8 m in front of the muzzle"},
      {{-5.0f, 1.0f, 20.0f}, {5.0f, 1.0f, 20.0f}, false, "1.0 m off the line, outside the cone"},
      {{-5.0f, 0.0f, -3.0f}, {5.0f, 0.0f, -3.0f}, false, "behind the muzzle"},
      {{0.0f, 0.5f, 20.0f}, {10.0f, 0.5f, 20.0f}, false, "the closest approach at the step's start"},
      {{-0.5f, 0.5f, 20.0f}, {9.5f, 0.5f, 20.0f}, false, "the closest approach in its first tenth"},
      {{-10.0f, 0.5f, 20.0f}, {-2.0f, 0.5f, 20.0f}, false, "the step ends 2 m short of the line"},
      {{-10.0f, 0.5f, 20.0f}, {-0.5f, 0.5f, 20.0f}, true, "the step ends 0.7 m from the line"},
      {{-5.0f, 0.0f, 130.0f}, {5.0f, 0.0f, 130.0f}, false, "beyond the weapon's reach"},
  };
  for (const row& r : rows)
    EXPECT_EQ(step_crosses_fire_line(r.from, r.to, muzzle, forward, 100.0f, cone), r.crosses) << r.what;
  EXPECT_TRUE(step_crosses_fire_line({-5.0f, 2.0f, 20.0f}, {5.0f, 2.0f, 20.0f}, muzzle, forward, 100.0f, 0.2f))
      << "inside a wide cone";
}

TEST(combat_probes, a_step_raised_to_chest_height_crosses_the_leader_fire_within_1_5_m) {
  // The leader's line of fire at 1.5 m height along +z for 50 m; the step is raised by 0.95.
  const vector3 muzzle{0.0f, 1.5f, 0.0f}, aim{0.0f, 1.5f, 30.0f};
  struct row {
    float step_height;
    float z;
    bool crosses;
  };
  const row rows[] = {
      {0.55f, 20.0f, true}, {1.95f, 20.0f, true}, {2.1f, 20.0f, false}, {0.55f, -5.0f, false}, {0.55f, 60.0f, false}};
  for (const row& r : rows)
    EXPECT_EQ(step_crosses_leader_line({-3.0f, r.step_height, r.z}, {3.0f, r.step_height, r.z}, muzzle, aim, 50.0f),
              r.crosses)
        << r.step_height << " " << r.z;
}

class strafe_test : public behaviour_bed::armed_test {};

TEST_F(strafe_test, a_target_1_m_away_pushes_at_least_5_625_straight_away_with_no_ally_near) {
  npc* n = thinker({}, "ally");
  npc* target = make_npc({0.0f, 0.0f, 1.0f}, "guard");
  ASSERT_TRUE(n && target);
  vector3 offset;
  ASSERT_TRUE(ai_strafe_offset(&offset, n, target));
  EXPECT_GE(-offset.z, 5.625f - 1e-4f);
  EXPECT_NEAR(offset.x, 0.0f, 1e-5f);
  target->position = n->position + vector3{0.0f, 0.0f, 8.0f};
  EXPECT_FALSE(ai_strafe_offset(&offset, n, target)) << "nothing to correct";
}

}  // namespace
}  // namespace combat_probes_cases
