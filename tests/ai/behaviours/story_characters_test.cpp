// Story characters: the upgrade response plays the line only for 0..128 and ends after its second,
// the drop-off switches the car's AI driving on, its horn sounds once for one second the first
// time the player comes within 20 m, and the drop-off point falls back to the mesh border when the
// cell at the player is blocked.
#include "ai/behaviours/story_characters.h"

#include <gtest/gtest.h>

#include "ai/behaviours/custom_behaviour.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "characters/npc.h"
#include "tests/ai/behaviour_bed.h"
#include "vehicles/ai_drive_record.h"
#include "world/nav_mesh_records.h"

namespace story_cases {
namespace {

using story_test = behaviour_bed::thinker_test;

// The story actions are stepped by hand against the test clock: time is advanced by fixed amounts,
// one update is made, and the state record is compared. The horn and the car's start work on bare
// records with no character, while the upgrade response and the drop-off point use the character
// of the bed and, for the point, a small walkable mesh.
TEST_F(story_test, an_upgrade_response_plays_only_lines_0_to_128_and_ends_after_its_second) {
  ai_action* response = const_cast<ai_action*>(action_named("tech_upgrade_response"));
  ASSERT_NE(response, nullptr);
  struct line_case {
    int32_t parameter;
    int32_t chosen;
  };
  const line_case cases[] = {{-1, -1}, {200, -1}, {129, -1}, {0, 0}, {128, 128}};
  for (const line_case& c : cases) {
    // Assigned again for each case, because leaving the action clears scripted_mode back to none.
    ASSERT_TRUE(custom_behaviour_assign(n_, CUSTOM_KIND_TECH_RESPONSE, OBJECT_HANDLE_NONE, c.parameter, -1));
    EXPECT_EQ(response->base_cost(n_, ai_goal_context{}), STORY_ACTION_COST);
    ASSERT_EQ(response->enter(n_, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(n_->ai_info->custom.line, c.chosen) << c.parameter;
    // The counter works as a one-shot request: entering sets it to 1 when a line was chosen, and
    // the first update takes it back to 0.
    EXPECT_EQ(n_->ai_info->custom.counter, c.chosen >= 0 ? 1 : 0);
    EXPECT_EQ(response->update(n_), AI_STATUS_RUNNING);
    EXPECT_EQ(n_->ai_info->custom.counter, 0) << "a chosen line is asked for once";
    // 999 ms after entering the action still runs and 1 ms later it is done. A refused line such
    // as 129 waits out the same second.
    awareness_testing::advance_ms(999);
    EXPECT_EQ(response->update(n_), AI_STATUS_RUNNING) << c.parameter;
    awareness_testing::advance_ms(1);
    EXPECT_EQ(response->update(n_), AI_STATUS_DONE) << c.parameter << ": no line is heard in the bed";
    EXPECT_EQ(response->exit(n_, nullptr), AI_STATUS_DONE);
    EXPECT_EQ(n_->ai_info->scripted_mode, CUSTOM_KIND_NONE);
  }
}

TEST(story_horn, the_drop_off_horn_sounds_once_for_a_second_the_first_time_the_player_is_within_20_m) {
  ai_scripted_state c;
  c.stage = STORY_HORN_PENDING;
  // The count of blows runs on across tests, so only the difference from this starting value is
  // compared.
  const int before = story_horn_blows();
  struct step {
    int32_t ms;
    float distance;
    int blows;
    int stage;
  };
  // Exactly 20.0 m is not near enough; 19.9 m is. The stage stays pending while the horn sounds
  // and turns to done 1000 ms after the blow, even though the player is 30 m away by then. Once
  // done, coming to 5 m or 1 m blows nothing.
  const step steps[] = {
      {0, 25.0f, 0, STORY_HORN_PENDING},   {100, 20.0f, 0, STORY_HORN_PENDING}, {100, 19.9f, 1, STORY_HORN_PENDING},
      {999, 30.0f, 1, STORY_HORN_PENDING}, {1, 30.0f, 1, STORY_HORN_DONE},      {100, 5.0f, 1, STORY_HORN_DONE},
      {5000, 1.0f, 1, STORY_HORN_DONE},
  };
  for (const step& s : steps) {
    awareness_testing::advance_ms(s.ms);
    // The step takes the squared distance, so 19.9 m goes in as about 396, just under 400.
    story_horn_step(c, s.distance * s.distance, OBJECT_HANDLE_NONE);
    EXPECT_EQ(story_horn_blows() - before, s.blows) << s.distance;
    EXPECT_EQ(c.stage, s.stage) << s.distance;
  }
}

TEST(story_drop_off, the_start_switches_the_cars_ai_driving_on_and_leaves_the_horn_pending) {
  struct start_case {
    int32_t mode;  // the car's mode before
  };
  for (const start_case& s : {start_case{AI_DRIVE_MODE_OFF}, start_case{AI_DRIVE_MODE_ON}}) {
    ai_drive_record car;
    // The records start with values the call has to change: a previous mode of -1, a finished horn
    // and a running timer. A field left untouched would show up below.
    car.mode = s.mode;
    car.previous_mode = -1;
    car.drive_flags = AI_DRIVE_HELD | AI_DRIVE_SWERVE | AI_DRIVE_STOPPING;
    ai_scripted_state c;
    c.stage = STORY_HORN_DONE;
    timestamp_set(c.timer, 500);
    story_drop_off_start(&car, c);
    EXPECT_EQ(car.mode, AI_DRIVE_MODE_ON) << s.mode;
    EXPECT_EQ(car.previous_mode, s.mode) << "the mode it left is remembered";
    EXPECT_EQ(car.drive_flags, AI_DRIVE_STOPPING) << "the held and swerve flags go, the others stay";
    EXPECT_EQ(c.stage, STORY_HORN_PENDING);
    EXPECT_FALSE(timestamp_valid(c.timer));
  }
}

TEST_F(story_test, the_drop_off_point_is_the_centre_of_the_cell_at_the_player_or_of_the_border_cell) {
  vector3 point;
  EXPECT_FALSE(story_drop_off_point(n_->position, &point)) << "no mesh at all";
  walkable(8.0f);
  const vector3 player = origin_ + vector3{1.2f, 0.0f, 0.7f};
  ASSERT_TRUE(story_drop_off_point(player, &point));
  // The player can be no further from the centre than a corner, 1 m off on both axes, and 1 + 1
  // gives the squared limit of 2.
  EXPECT_LE(vector3_distance_squared_xz(point, player), 2.0f) << "the centre of its 2 m cell";
  nav_cell* cell = nav_find_nearest_cell(player, NAV_MESH_FOOT, nullptr, true, NAV_ALLOW_ALL, nullptr);
  ASSERT_NE(cell, nullptr);
  // This changes the mesh's own cell, which is why the next query for the same position has to
  // pass it over; the flag is taken off again at the end.
  cell->flags |= NAV_CELL_BLOCKED;
  vector3 border;
  ASSERT_TRUE(story_drop_off_point(player, &border));
  // A squared distance above 0.25 puts the two points more than half a metre apart.
  EXPECT_GT(vector3_distance_squared_xz(border, point), 0.25f) << "the blocked cell is passed over for the border's";
  EXPECT_FALSE(story_drop_off_point(player, nullptr));
  cell->flags &= ~NAV_CELL_BLOCKED;
}

}  // namespace
}  // namespace story_cases
