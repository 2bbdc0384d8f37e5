// The human services: placement, path requests, jumps, the turret operator's pose, healing, the
// collision filter of the character body, the body capsule test and the kill record.
#include "characters/human_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/metrics.h"
#include "base/clock.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/equipment_services.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_collision.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/vehicle_services.h"
#include "services/audio_services.h"
#include "services/multiplayer_services.h"
#include "tests/base/scratch_dir.h"
#include "world/inventory_items.h"

namespace {

// 25 degrees in radians, the width of one aim band. The aim test keeps its table in degrees and
// scales by DEG25 / 25, so 12.5 degrees becomes about 0.218 rad.
constexpr float DEG25 = 0.436325f;

// Hooks and services are shared by the whole process, so they are reset on both sides of each
// test. The equipment services are in neither list: a test that replaces them has to reset them
// itself. The two characters are members, so each test gets fresh ones.
class human_services_test : public testing::Test {
 protected:
  void SetUp() override {
    // The jump tests advance this clock, and jump and combat timers are measured against it, so
    // each test starts from a reset clock.
    game_clock_reset();
    human_services_hooks_reset();
    character_ai_services_reset();
    character_vehicle_services_reset();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    // The casts give the list one element type. Hit points must be above zero here, because a
    // human at 0 gets a different collision filter.
    for (human* h : {static_cast<human*>(&n_), static_cast<human*>(&p_)}) {
      h->type = OBJECT_TYPE_HUMAN;
      h->hit_points = 100.0f;
      h->max_hit_points = 100;
    }
    n_.subtype = OBJECT_SUBTYPE_NPC;
    n_.handle = 0x7101;
    p_.subtype = OBJECT_SUBTYPE_PLAYER;
    p_.handle = 0x7102;
  }
  void TearDown() override {
    human_services_hooks_reset();
    character_ai_services_reset();
    character_vehicle_services_reset();
    human_movement_hooks_reset();
    audio_services_reset();
    multiplayer_services_reset();
    // A failed ASSERT in the kill log test returns before its own close, so the log is closed and
    // logging turned off here as well.
    metrics_close();
    metrics_flush();
    metrics_mode = METRICS_OFF;
  }

  npc n_;
  player p_;
};

TEST_F(human_services_test, placement_ignores_a_non_finite_position_and_keeps_the_orientation_when_it_is_not_finite) {
  n_.position = {1.0f, 2.0f, 3.0f};
  matrix33 turned;
  // Half a radian gives forward.x a size of about 0.479, so the later check can tell the kept
  // orientation from a default one.
  matrix33_rotation_y(turned, 0.5f);
  n_.orientation = turned;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One NaN component is enough to drop the whole placement, though y and z are finite.
  human_place(&n_, {nan, 0.0f, 0.0f}, matrix33{});
  EXPECT_FLOAT_EQ(n_.position.x, 1.0f);
  matrix33 bad;
  // The NaN sits in the right axis while the check reads forward, which shows that the matrix is
  // refused as a whole and not axis by axis. The finite position passed with it is still taken.
  bad.right.x = nan;
  human_place(&n_, {5.0f, 0.0f, 6.0f}, bad);
  EXPECT_FLOAT_EQ(n_.position.x, 5.0f);
  EXPECT_FLOAT_EQ(n_.orientation.forward.x, turned.forward.x);
  EXPECT_EQ(n_.move_mode, HUMAN_MODE_TAKE_OFF);
  EXPECT_EQ(n_.movement_state, 1);
  EXPECT_FLOAT_EQ(n_.desired_speed, -1.0f);
}

TEST_F(human_services_test, a_path_move_without_a_path_keeps_the_target_pending_and_one_with_a_path_starts_mode_two) {
  // No planner is installed yet, so the call answers false, but it still stores the target and
  // marks the request as pending.
  EXPECT_FALSE(human_start_path_move(&n_, {10.0f, 0.0f, 0.0f}, 0, HUMAN_SUB_RUN, 0, 0));
  EXPECT_TRUE(n_.human_flags[3] & HUMAN_F3_PATH_REQUEST_PENDING);
  EXPECT_FLOAT_EQ(n_.move_target.x, 10.0f);
  // Plans a path of a single waypoint at the target itself. The waypoint is first set to its
  // defaults, so only its position differs from them.
  character_ai_services_get().nav_plan_path = [](human*, const vector3&, const vector3& to, int, int,
                                                 human_path_state* out) {
    out->count = 1;
    out->points[0] = path_waypoint{};
    out->points[0].position = to;
    return true;
  };
  // Set by hand so that the check below proves a successful start clears it.
  n_.human_flags[1] |= HUMAN_F1_ENDED_NEAR;
  ASSERT_TRUE(human_start_path_move(&n_, {12.0f, 0.0f, 0.0f}, 0, HUMAN_SUB_WALK, 0, 0));
  EXPECT_FALSE(n_.human_flags[3] & HUMAN_F3_PATH_REQUEST_PENDING);
  EXPECT_FALSE(n_.human_flags[1] & HUMAN_F1_ENDED_NEAR);
  EXPECT_EQ(n_.move_mode, HUMAN_MODE_PATH);
  EXPECT_EQ(n_.action_sub_state, HUMAN_SUB_WALK);
  EXPECT_FLOAT_EQ(n_.move_target.x, 12.0f);
  EXPECT_TRUE(human_has_path(&n_));
}

TEST_F(human_services_test, a_jump_during_take_off_is_buffered_for_a_player_and_dropped_for_others) {
  for (human* h : {static_cast<human*>(&n_), static_cast<human*>(&p_)}) {
    h->move_mode = HUMAN_MODE_TAKE_OFF;
    // Holds the whole flag word, so comparing it shows that neither the jump counter nor any other
    // bit in that word has moved.
    const uint32_t counter = h->human_flags[3];
    human_start_jump(h, false, false);
    EXPECT_EQ(h->human_flags[3], counter);
    EXPECT_EQ(h->loco.jump_flag, 0);
    EXPECT_EQ(h->jump_buffered, h == &p_);
  }
}

TEST_F(human_services_test, a_player_cannot_jump_twice_within_eleven_hundred_ms) {
  human_start_jump(&p_, false, false);
  EXPECT_EQ(p_.loco.jump_flag, 1);
  EXPECT_FLOAT_EQ(p_.loco.jump_speed, HUMAN_JUMP_SPEED);
  EXPECT_EQ(p_.move_mode, HUMAN_MODE_TAKE_OFF);
  EXPECT_EQ((p_.human_flags[3] & HUMAN_F3_JUMP_COUNTER_MASK) >> HUMAN_F3_JUMP_COUNTER_SHIFT, 1u);
  // Landed again at once: the timer still runs.
  p_.move_mode = HUMAN_MODE_STOPPED;
  // The landing is faked by hand: out of take-off mode the next call is not merely buffered, and
  // with the flag at 0 a refused jump can be told from a made one.
  p_.loco.jump_flag = 0;
  // The clock counts microseconds: 1,099,000 is 1099 ms, one short of the limit. The further 1000
  // below reaches exactly 1100 ms, where the jump is already allowed.
  game_clock_advance(1099000, 1099000);
  human_start_jump(&p_, false, false);
  EXPECT_EQ(p_.loco.jump_flag, 0);
  game_clock_advance(1000, 1000);
  human_start_jump(&p_, false, false);
  EXPECT_EQ(p_.loco.jump_flag, 1);
  // A non-player character has no such timer.
  human_start_jump(&n_, false, false);
  n_.move_mode = HUMAN_MODE_STOPPED;
  n_.loco.jump_flag = 0;
  human_start_jump(&n_, false, false);
  EXPECT_EQ(n_.loco.jump_flag, 1);
}

struct foley_play {
  int foley;
  const human* at;
};
// At namespace scope so that the hook's lambda can record into it without a capture. It is cleared
// before each jump, so its size counts the sounds of that jump alone.
std::vector<foley_play> g_foleys;

// A jump plays its footstep set's jump sound at the jumper; a set without one, and a jump that is
// only buffered or dropped, play nothing.
TEST_F(human_services_test, a_jump_plays_the_footstep_sets_jump_sound_at_the_jumper) {
  audio_services_get().foley_play_at = [](int foley, const human* h) { g_foleys.push_back({foley, h}); };
  // A jump_foley of -1 means the set has no jump sound. The last row has a sound but starts in
  // take-off, so its silence comes from the jump not being made.
  const struct {
    int32_t jump_foley;
    int move_mode;
    bool plays;
  } cases[] = {
      {42, HUMAN_MODE_STOPPED, true},
      {-1, HUMAN_MODE_STOPPED, false},
      {42, HUMAN_MODE_TAKE_OFF, false},
  };
  footstep_set steps;
  character_info info;
  // The info points at the set, so changing steps.jump_foley in the loop reaches both characters
  // without linking it again.
  info.footsteps = &steps;
  for (const auto& c : cases) {
    for (human* h : {static_cast<human*>(&n_), static_cast<human*>(&p_)}) {
      SCOPED_TRACE(testing::Message() << c.jump_foley << " mode " << c.move_mode << (h == &p_ ? " player" : " npc"));
      g_foleys.clear();
      steps.jump_foley = c.jump_foley;
      h->info = &info;
      h->move_mode = c.move_mode;
      h->loco.jump_flag = 0;
      human_start_jump(h, false, false);
      ASSERT_EQ(g_foleys.size(), c.plays ? 1u : 0u);
      if (c.plays) {
        EXPECT_EQ(g_foleys[0].foley, 42);
        EXPECT_EQ(g_foleys[0].at, h);
      }
      // The info lives only as long as this test's body, while the characters last through
      // TearDown, so the pointer must not stay behind.
      h->info = nullptr;
      game_clock_advance(1200000, 1200000);  // the player's next jump is allowed
    }
  }
}

// Read by the hook at the moment of each jump, so the loop can change the class without installing
// the hook again.
int32_t g_weapon_class = -1;

// A player's jump unsets its first combat timer unless the second one runs; with a launcher, a
// charge, a mine, a hammer or the singularity bomb in hand it unsets both.
TEST_F(human_services_test, a_players_jump_unsets_its_combat_timers_by_the_weapon_class_in_hand) {
  // Being static, it can be named in the lambda without a capture. Only its address matters:
  // neither hook reads through the pointers it is given.
  static const int row = 0;
  equipment_services& services = equipment_services_get();
  services.weapon_row_of_item = [](const inventory_item_info*) { return reinterpret_cast<const weapon_info*>(&row); };
  services.weapon_row_view_of = [](const weapon_info*, weapon_row_view* out) {
    out->weapon_class = g_weapon_class;
    return true;
  };
  inventory_entry in_hand;
  in_hand.info = reinterpret_cast<const inventory_item_info*>(&row);
  p_.equipped_entry = &in_hand;
  // Class 0 shows the plain rule both ways: the first timer is unset when the second is idle and
  // kept when it runs. Class 5 follows that rule too, while the other classes lose both timers
  // even though the second runs.
  const struct {
    int32_t weapon_class;
    bool second_runs, first_unset, second_unset;
  } cases[] = {
      {0, false, true, false}, {0, true, false, false}, {1, true, true, true},
      {3, true, true, true},   {4, true, true, true},   {5, true, false, false},
      {7, true, true, true},   {8, true, true, true},   {14, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weapon_class);
    g_weapon_class = c.weapon_class;
    // Two neighbouring timers: combat[0] is the first combat timer and combat[1] the second.
    timestamp* combat = &p_.status.timers[HUMAN_STATUS_ALERT_TIMER];
    timestamp_set(combat[0], 5000);
    if (c.second_runs) {
      timestamp_set(combat[1], 5000);
    } else {
      combat[1].value = -1;
    }
    p_.move_mode = HUMAN_MODE_STOPPED;
    p_.loco.jump_flag = 0;
    human_start_jump(&p_, false, false);
    EXPECT_EQ(!timestamp_valid(combat[0]), c.first_unset);
    // A timer that was never started also reads as not valid. In the first row second_unset is
    // false, yet the expected answer is true because the second timer did not run.
    EXPECT_EQ(!timestamp_valid(combat[1]), c.second_unset || !c.second_runs);
    game_clock_advance(1200000, 1200000);  // the next jump is allowed
  }
  p_.equipped_entry = nullptr;
  equipment_services_reset();
}

// A turret in front of the operator (reference heading 0) whose weapon points `yaw` to the left.
human_turret_pose turret_in_front(float weapon_heading, float height) {
  human_turret_pose t;
  t.position = {0.0f, height, 1.0f};
  // Heading 0 points along +z, towards the turret one metre ahead, and a positive heading swings
  // the weapon towards +x.
  matrix33_from_forward(t.weapon_orientation, {std::sin(weapon_heading), 0.0f, std::cos(weapon_heading)});
  // Bounds whose reach test fails on both sides: leaving the centre bands starts a shuffle.
  t.low_bound = 1.0f;
  t.high_bound = -1.0f;
  return t;
}

TEST_F(human_services_test, an_operator_within_fifteen_centimetres_of_its_turret_stays_on_it) {
  struct height_case {
    float height;
    bool dismounts;
  };
  // The limit is inclusive and the same above and below: 0.15 m stays on, 0.16 m gets off.
  const height_case cases[] = {{0.15f, false}, {-0.15f, false}, {0.16f, true}, {-0.16f, true}};
  for (const height_case& c : cases) {
    human_turret_pose t = turret_in_front(0.0f, c.height);
    const human_turret_aim aim = human_turret_aim_step(&n_, &t, 1.0f / 30.0f);
    EXPECT_EQ(aim.dismounted, c.dismounts) << c.height;
    EXPECT_EQ(aim.posed, !c.dismounts) << c.height;
  }
}

TEST_F(human_services_test, the_aim_layers_follow_the_yaw_error_in_bands_of_twenty_five_degrees) {
  struct band_case {
    float yaw_error;  // degrees
    float layers[5];
    uint8_t shuffle;
  };
  // The five layers sit at -50, -25, 0, 25 and 50 degrees, and the error blends the two nearest
  // linearly. 12.5 is halfway between 0 and 25, so layers 2 and 3 get 0.5 each; 37.5 is halfway
  // between 25 and 50, so layers 3 and 4 share it. Beyond 25 degrees the shuffle flag of that side
  // is set as well.
  const band_case cases[] = {
      {0.0f, {0, 0, 1, 0, 0}, 0},
      {12.5f, {0, 0, 0.5f, 0.5f, 0}, 0},
      {25.0f, {0, 0, 0, 1, 0}, 0},  // exactly on the band: centre-right, no shuffle
      {37.5f, {0, 0, 0, 0.5f, 0.5f}, TURRET_SHUFFLING_RIGHT},
      {-12.5f, {0, 0.5f, 0.5f, 0, 0}, 0},
      {-37.5f, {0.5f, 0.5f, 0, 0, 0}, TURRET_SHUFFLING_LEFT},
  };
  for (const band_case& c : cases) {
    // The error is the negated heading of the weapon relative to the operator's reference.
    human_turret_pose t = turret_in_front(-c.yaw_error * DEG25 / 25.0f, 0.0f);
    const human_turret_aim aim = human_turret_aim_step(&n_, &t, 0.0f);
    ASSERT_TRUE(aim.posed);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(aim.layers[i], c.layers[i], 1e-4f) << c.yaw_error << " layer " << 205 + i;
    EXPECT_EQ(t.flags & (TURRET_SHUFFLING_LEFT | TURRET_SHUFFLING_RIGHT), c.shuffle) << c.yaw_error;
  }
}

TEST_F(human_services_test, healing_half_from_ninety_of_a_hundred_gives_a_hundred) {
  n_.hit_points = 90.0f;
  n_.regen_cap = 90.0f;
  n_.regen_start_hit_points = 90.0f;
  // Half of the maximum is 50, which would make 140 and is held at 100. Half of the missing 10
  // would have given only 95, so the fraction is not taken from what is missing.
  human_heal_fraction(&n_, 0.5f);
  EXPECT_FLOAT_EQ(n_.hit_points, 100.0f);
  EXPECT_FLOAT_EQ(n_.regen_cap, 100.0f);
  EXPECT_FLOAT_EQ(n_.regen_start_hit_points, 0.0f);
}

TEST_F(human_services_test, the_collision_filter_answers_by_action_state) {
  struct filter_case {
    int state;
    float hit_points;
    int ragdoll;
    uint32_t expected;
  };
  // All three inputs are written for every row, so nothing carries over. With the state at 0,
  // having no hit points or a ragdoll state of 1 gives the same answer as state 4, while a ragdoll
  // state of 2 gives the ordinary 0x7 again.
  const filter_case cases[] = {
      {0, 100.0f, 0, 0x7},   {13, 100.0f, 0, 0x60016}, {4, 100.0f, 0, 0x60025}, {5, 100.0f, 0, 0x32},
      {7, 100.0f, 0, 0x3F},  {8, 100.0f, 0, 0x3F},     {9, 100.0f, 0, 0x3F},    {10, 100.0f, 0, 0x3F},
      {0, 0.0f, 0, 0x60025}, {0, 100.0f, 1, 0x60025},  {0, 100.0f, 2, 0x7},
  };
  for (const filter_case& c : cases) {
    n_.movement_state = c.state;
    n_.hit_points = c.hit_points;
    n_.ragdoll_state = c.ragdoll;
    EXPECT_EQ(human_get_collision_filter_info(&n_), c.expected) << c.state << " " << c.hit_points << " " << c.ragdoll;
  }
  // Undoes the last row, so that the answers below come from the flags alone.
  n_.movement_state = 0;
  n_.hit_points = 100.0f;
  n_.ragdoll_state = 0;
  n_.npc_flags[1] |= NPC_F1_RELEASE_RAGDOLL;
  EXPECT_EQ(human_get_collision_filter_info(&n_), 0x34u);
  // The release flag is still set here, so the answer shows that HUMAN_F0_NEVER_ACTIVE takes
  // precedence over it.
  n_.human_flags[0] |= HUMAN_F0_NEVER_ACTIVE;
  EXPECT_EQ(human_get_collision_filter_info(&n_), 0x60016u);
  // Only the low 16 bits are compared, so the upper half of the player's filter is left open.
  EXPECT_EQ(human_get_collision_filter_info(&p_) & 0xffffu, 6u);
  EXPECT_EQ(human_get_collision_filter_info(nullptr), 0u);
}

TEST_F(human_services_test, the_body_capsule_holds_its_cylinder_and_rounded_rims_but_not_past_its_flat_ends) {
  // Axis up from the origin: cylinder radius 0.2 from y 0 to 1, rims rounded by 0.1, flat ends at
  // y -0.1 and 1.1.
  const vector3 up{0.0f, 1.0f, 0.0f};
  struct point_case {
    vector3 point;
    bool inside;
  };
  // At mid height the limit is 0.2 + 0.1 = 0.3, hence 0.29 in and 0.31 out. Near the ends the
  // distance to the rim at radius 0.2 decides: (0.25, -0.05) is 0.071 away and inside, while
  // (0.28, -0.08) is 0.113 away and outside, though it is within 0.3 of the axis and above the
  // flat end.
  const point_case cases[] = {
      {{0.0f, 0.5f, 0.0f}, true},   {{0.29f, 0.5f, 0.0f}, true},    {{0.31f, 0.5f, 0.0f}, false},
      {{0.1f, -0.05f, 0.0f}, true}, {{0.0f, 1.05f, 0.0f}, true},    {{0.0f, 1.2f, 0.0f}, false},
      {{0.0f, -0.2f, 0.0f}, false}, {{0.28f, -0.08f, 0.0f}, false}, {{0.25f, -0.05f, 0.0f}, true},
  };
  // The three lengths are passed as rounding 0.1, cylinder length 1.0 and cylinder radius 0.2, an
  // order that is easy to mix up.
  for (const point_case& c : cases)
    EXPECT_EQ(body_capsule_contains(c.point, {}, up, 0.1f, 1.0f, 0.2f), c.inside)
        << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST_F(human_services_test, a_kill_is_logged_as_event_twenty_two_with_nineteen_fields_at_their_widths) {
  human_kill_record record;
  // The values run from 100 to 118, so each is distinct and fits in one byte. That lets the loop
  // below check a field by its first byte whatever its width.
  for (int i = 0; i < HUMAN_KILL_RECORD_FIELDS; ++i) record.values[i] = 100 + i;
  metrics_mode = METRICS_OFF;
  EXPECT_EQ(human_log_kill(&record), -1);
  metrics_mode = METRICS_ENABLED_ONLY;
  EXPECT_EQ(human_log_kill(&record), -1);
  scratch_dir dir;
  const std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  metrics_start(5, 0);
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  ASSERT_EQ(human_log_kill(&record), 0);
  metrics_close();
  // Opened as binary so that no newline translation can alter the bytes or the file size. The log
  // was closed first, so the record has been written out in full.
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // Header (8), record length (2), event and count (2 + 2), run id (4), then width, flags, value.
  ASSERT_GT(file.size(), 18u);
  // Skips the header and the record length, 8 + 2 bytes, to reach the event. Both 16-bit numbers
  // are stored low byte first.
  size_t at = 10;
  EXPECT_EQ(file[at] | file[at + 1] << 8, METRICS_EVENT_KILL);
  EXPECT_EQ(file[at + 2] | file[at + 3] << 8, HUMAN_KILL_RECORD_FIELDS);
  // Past event, count and run id, 2 + 2 + 4 bytes, to the first field at offset 18.
  at += 8;
  for (int i = 0; i < HUMAN_KILL_RECORD_FIELDS; ++i) {
    const int field = i + 1;
    // Field numbers count from 1. These five take one byte each and the other fourteen take four.
    const bool byte = field == 3 || field == 8 || field == 14 || field == 16 || field == 19;
    // The offset advances by widths read from the file itself, so it is checked before each field
    // is read.
    ASSERT_LT(at + 2, file.size());
    EXPECT_EQ(file[at], byte ? 1 : 4) << field;
    EXPECT_EQ(file[at + 2], 100 + i) << field;
    // Steps over width, flags and value. The fields come to 5 * 3 + 14 * 6 = 99 bytes, so the file
    // should be 18 + 99 + 4 = 121 bytes long.
    at += 2 + file[at];
  }
  EXPECT_EQ(file.size(), at + 4);  // the record's checksum ends the file
}

}  // namespace
