// The squad upkeep: the near and far flags from the two radii, regulated every 2 s toward 40 to 50
// members near the player, the radii's defaults as their bound, and nothing while paused.
#include <cmath>
#include <vector>

#include "ai/population/squad_upkeep.h"
#include "base/clock.h"
#include "tests/world/level_objects/squad_world_fixture.h"

namespace {

void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

constexpr float FRAME = 1.0f / 30.0f;

class squad_upkeep_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    game_clock_reset();
    squad_upkeep_reset();
  }
  // Squads of five members at these distances (metres, along x) from the player.
  std::vector<object_squad*> squads_at(std::initializer_list<float> distances) {
    std::vector<object_squad*> out;
    for (float d : distances) out.push_back(squad_at(centre_ + vector3{d, 0.0f, 0.0f}));
    return out;
  }
  static bool is_near(const object_squad* s) {
    return (s->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)) == SQUAD_IN_RANGE;
  }
  static bool is_far(const object_squad* s) {
    return (s->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)) == SQUAD_OUT_OF_RANGE;
  }
  void regulate() {
    advance_ms(SQUAD_UPKEEP_REGULATION_MS);
    squad_upkeep_update_with(FRAME);
  }
};

TEST_F(squad_upkeep_test, sixty_members_shrink_past_the_farthest_and_thirty_grow_to_the_nearest_far) {
  std::vector<object_squad*> s = squads_at({100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210});
  squad_upkeep_update_with(FRAME);
  const squad_upkeep_state& st = squad_upkeep_state_get();
  EXPECT_EQ(st.near_members, 60);
  EXPECT_TRUE(is_far(s.back())) << "the farthest of 60 members becomes far";
  for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_TRUE(is_near(s[i])) << i;
  const float c = 210.0f * 0.95f;
  EXPECT_NEAR(std::sqrt(st.outer_sq), c, 0.05f);
  EXPECT_NEAR(std::sqrt(st.inner_sq), c * SQUAD_UPKEEP_INNER_SHARE, 0.05f);
  // Six squads go: 30 members near; the nearest far squad becomes near and the radii grow to it.
  for (int i = 0; i < 6; ++i) squad_destroy(s[i]);
  regulate();
  const float grow = 170.0f * 1.05f;
  EXPECT_TRUE(is_near(s[7])) << "170 m: the nearest far squad";
  EXPECT_NEAR(std::sqrt(st.inner_sq), grow, 0.05f);
  EXPECT_NEAR(std::sqrt(st.outer_sq), grow / SQUAD_UPKEEP_INNER_SHARE, 0.05f);
  // Growing further never passes the defaults.
  for (int i = 0; i < 8; ++i) {
    regulate();
    EXPECT_LE(st.inner_sq, SQUAD_UPKEEP_INNER_SQ);
    EXPECT_LE(st.outer_sq, SQUAD_UPKEEP_OUTER_SQ);
  }
}

TEST_F(squad_upkeep_test, a_squad_in_place_is_judged_by_the_inner_radius_alone) {
  std::vector<object_squad*> s = squads_at({280, 280});
  s[1]->squad_flags &= ~SQUAD_VIRTUAL;  // a spawned squad counts out to the outer radius
  squad_upkeep_update_with(FRAME);
  EXPECT_TRUE(is_far(s[0])) << "flag bit 0 at 280 m";
  EXPECT_TRUE(is_near(s[1]));
}

TEST_F(squad_upkeep_test, while_paused_nothing_is_updated_or_flagged) {
  std::vector<object_squad*> s = squads_at({50});
  EXPECT_FALSE(squad_upkeep_update_with(0.0f) && (s[0]->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)));
  EXPECT_EQ(s[0]->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE), 0u);
  squad_upkeep_update_with(FRAME);
  EXPECT_TRUE(is_near(s[0]));
  int near_count = 0, far_count = 0;
  squad_upkeep_flag_counts(&near_count, &far_count);
  EXPECT_EQ(near_count, 1);
  EXPECT_EQ(far_count, 0);
}

}  // namespace
