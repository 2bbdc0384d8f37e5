// The behaviour counts of the exit line: a civilian who flees again, or a car that cruises on, is
// counted once; a full list refuses and counts nothing more, while the distance still adds up; the
// level's reset clears all.
#include <gtest/gtest.h>

#include "ai/perception/behaviour_counts.h"

namespace {

class behaviour_counts : public ::testing::Test {
 protected:
  // The counts are global, so they are cleared before and after each case, to neither inherit nor
  // leave any.
  void SetUp() override { ai_behaviour_counts_reset(); }
  void TearDown() override { ai_behaviour_counts_reset(); }
};

TEST_F(behaviour_counts, each_civilian_and_car_once_and_a_full_list_refuses) {
  constexpr object_handle BASE = 0x88ff0100u;
  // The second pass repeats the civilians already listed and the five that found no room; neither
  // group may add to the count.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < AI_FLED_CIVILIANS_MAX + 5; ++i) ai_behaviour_count_flight(BASE + static_cast<uint32_t>(i));
  for (int i = 0; i < AI_AMBIENT_CARS_MAX + 3; ++i)
    ai_behaviour_count_ambient_drive(BASE + static_cast<uint32_t>(i), 0.5f);
  // This car is already listed, so only its distance grows.
  ai_behaviour_count_ambient_drive(BASE, 2.0f);
  // A negative step is ignored rather than subtracted.
  ai_behaviour_count_ambient_drive(BASE, -1.0f);
  const ai_behaviour_counts c = ai_behaviour_counts_get();
  EXPECT_EQ(c.civilians_fled, AI_FLED_CIVILIANS_MAX) << "the list's room, each civilian once";
  EXPECT_EQ(c.fled_listed, AI_FLED_CIVILIANS_MAX);
  EXPECT_EQ(c.fled[0], BASE);
  EXPECT_EQ(c.ambient_cars, AI_AMBIENT_CARS_MAX);
  // The three cars beyond the list's room still add their 0.5 each.
  EXPECT_FLOAT_EQ(c.ambient_distance, 0.5f * (AI_AMBIENT_CARS_MAX + 3) + 2.0f) << "no negative step";
}

TEST_F(behaviour_counts, the_plain_counts_add_and_the_reset_clears_them) {
  struct step {
    void (*count)();
    // A pointer to member, so each row pairs a counting function with the field it must change.
    int32_t ai_behaviour_counts::*field;
  };
  const step steps[] = {{ai_behaviour_count_burst, &ai_behaviour_counts::bursts_started},
                        {ai_behaviour_count_shout_posted, &ai_behaviour_counts::shouts_posted},
                        {ai_behaviour_count_shout_heard, &ai_behaviour_counts::shouts_heard},
                        {ai_behaviour_count_director_scene, &ai_behaviour_counts::director_scenes},
                        {ai_behaviour_count_army_event, &ai_behaviour_counts::army_events}};
  int times = 1;
  // The first function is called once, the second twice and so on up to five, so a function that
  // raised another's field would show as a wrong number.
  for (const step& s : steps) {
    for (int i = 0; i < times; ++i) s.count();
    ++times;
  }
  const ai_behaviour_counts c = ai_behaviour_counts_get();
  times = 1;
  for (const step& s : steps) EXPECT_EQ(c.*(s.field), times++);
  // Adds a listed civilian as well, so the reset is tested on the list and not just on the plain
  // counts.
  ai_behaviour_count_flight(0x88ff0001u);
  ai_behaviour_counts_reset();
  const ai_behaviour_counts cleared = ai_behaviour_counts_get();
  for (const step& s : steps) EXPECT_EQ(cleared.*(s.field), 0);
  EXPECT_EQ(cleared.civilians_fled, 0);
  EXPECT_EQ(cleared.fled_listed, 0);
}

}  // namespace
