// The squad tracker under a driven clock: scripted anchors and squad paths decide when a squad is
// let go (out of contact, too far, a member lost), what a released tracker remembers, and how a
// hostile anchor is kept in the members' awareness.
#include "ai/campaign/squad_tracker.h"

#include <gtest/gtest.h>

#include "ai/campaign/orders_upkeep.h"
#include "base/clock.h"
#include "base/xtbl.h"
#include "characters/teams.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/object_classes.h"

namespace {

// The clock is fed the milliseconds times 1000, the same amount in both arguments. The cast comes
// before the multiplication so that the product is computed in 64 bits.
void advance(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// The one position serves both the squad and its attack orders; the target is normally the
// anchor's own handle.
squad_spawn_info request_for(const char* definition, vector3 at, object_handle target) {
  squad_spawn_info r;
  r.definition = squad_definition_from_name(definition);
  r.position = at;
  r.orders.kind = ORDERS_KIND_ATTACK;
  r.orders.team = TEAM_VIZ;
  r.orders.position = at;
  r.orders.target = target;
  return r;
}

class squad_tracker_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    game_clock_reset();
  }
  void TearDown() override {
    squad_tracker_reset(&t_);
    // Resetting the test's tracker must leave none in use, so each test also checks that no
    // tracker leaks. It runs while the world still exists.
    EXPECT_EQ(squad_trackers_in_use(), 0);
    squad_world::TearDown();
  }
  // A squad spawned `distance` metres east of the player, out in the world (not virtual).
  object_squad* spawn(float distance, bool release_on_loss = false) {
    squad_spawn_info r = request_for("five", centre_ + vector3{distance, 0.0f, 0.0f}, player_->handle);
    EXPECT_TRUE(squad_tracker_spawn(&t_, player_->handle, &r, false, release_on_loss)) << thread_scratch_text();
    object_squad* s = squad_from_handle(t_.squad);
    // A virtual squad is only watched for distance, so the contact deadline would never start with
    // the flag set.
    if (s) s->squad_flags &= ~SQUAD_VIRTUAL;
    return s;
  }
  bool released() const { return (t_.flags & SQUAD_TRACKER_RELEASED) != 0; }

  squad_tracker t_;
};

// Each case moves the squad along a script of (time, distance from the player); the squad is
// released within a frame of the expected time.
struct contact_case {
  const char* name;
  struct step {
    int at_ms;
    float distance;
  } steps[3];
  // Counts the steps that are filled in. The rest of the array is zero and would otherwise read as
  // a move to distance 0 at time 0.
  int step_count;
  int released_at_ms;
};

TEST_F(squad_tracker_test, a_squad_out_of_contact_is_released_after_its_deadline) {
  // The first case never comes near, so only the initial 20 s count. In the second, the approach
  // from 120 to 110 m at 15 s sets the end to 15 + 10 = 25 s, and retreating to 130 m a second
  // later does not extend it. In the third, contact holds at 40 m until the move at 25 s, which
  // gives 35 s. In the fourth, 326 m exceeds the limit and no deadline is waited for.
  const contact_case cases[] = {
      {"never near: 20 s after the first check", {{0, 120.0f}}, 1, 20000},
      {"closing in refreshes: 10 s after the last approach", {{0, 120.0f}, {15000, 110.0f}, {16000, 130.0f}}, 3, 25000},
      {"within 50 m stays in contact", {{0, 40.0f}, {25000, 60.0f}}, 2, 35000},
      {"beyond 325 m: at the next frame", {{0, 120.0f}, {3000, 326.0f}}, 2, 3050},
  };
  for (const contact_case& c : cases) {
    SCOPED_TRACE(c.name);
    game_clock_reset();
    object_squad* s = spawn(c.steps[0].distance);
    ASSERT_NE(s, nullptr);
    // Later steps go through the handle, since the squad may be destroyed while the script runs.
    const object_handle squad = s->handle;
    int next = 0, at = -1;
    // Time moves in 50 ms frames, matching the tolerance below. If no release happens within 40 s,
    // at stays -1 and the lower bound fails.
    for (int t = 0; t <= 40000 && at < 0; t += 50) {
      // At most one step is applied per frame, before the update, so the tracker sees the new
      // distance at the step's own time. Steps must be listed in rising order.
      if (next < c.step_count && t >= c.steps[next].at_ms) {
        if (object_squad* live = squad_from_handle(squad))
          live->position = centre_ + vector3{c.steps[next].distance, 0.0f, 0.0f};
        ++next;
      }
      squad_tracker_update(&t_);
      if (released()) at = t;
      advance(50);
    }
    EXPECT_GE(at, c.released_at_ms - 50);
    EXPECT_LE(at, c.released_at_ms + 50);
    EXPECT_EQ(orders_from_id(t_.orders), nullptr) << "the released squad's orders go with it";
    squad_tracker_reset(&t_);
    // A released squad that is not virtual may live on. It is destroyed here and the pending work
    // run, so the next case starts without it.
    if (object_squad* left = squad_from_handle(squad)) squad_destroy(left);
    world_run_pending(w_, 1);
  }
}

TEST_F(squad_tracker_test, a_far_squad_is_released_even_when_virtual_and_orders_follow_the_anchor) {
  // Spawned directly and not through spawn(), which would clear the virtual flag this test depends
  // on.
  squad_spawn_info r = request_for("five", centre_ + vector3{100.0f, 0.0f, 0.0f}, player_->handle);
  ASSERT_TRUE(squad_tracker_spawn(&t_, player_->handle, &r, false, false));
  EXPECT_EQ(t_.flags & (SQUAD_TRACKER_IN_USE | SQUAD_TRACKER_ANCHOR_PLAYER),
            SQUAD_TRACKER_IN_USE | SQUAD_TRACKER_ANCHOR_PLAYER);
  EXPECT_FALSE(squad_tracker_gone(&t_));
  squad_spawn_info again = request_for("five", centre_, player_->handle);
  EXPECT_FALSE(squad_tracker_spawn(&t_, player_->handle, &again, false, false)) << "its squad still exists";
  player_->position = centre_ + vector3{20.0f, 0.0f, 5.0f};
  squad_tracker_update(&t_);
  EXPECT_EQ(orders_from_id(t_.orders)->position.x, player_->position.x);
  EXPECT_FALSE(timestamp_valid(t_.contact_time)) << "a virtual squad is only watched for distance";
  // The player now stands at 20 m east and 5 m along z, so the squad is about 380 m away, beyond
  // the 325 m limit.
  squad_from_handle(t_.squad)->position = centre_ + vector3{400.0f, 0.0f, 0.0f};
  squad_tracker_update(&t_);
  EXPECT_TRUE(released());
  world_run_pending(w_, 1);
  EXPECT_EQ(squad_from_handle(t_.squad), nullptr) << "a virtual squad let go is destroyed";
  // The destruction took effect in the pending run; this update is the one that notices it and
  // stamps gone_time.
  squad_tracker_update(&t_);
  EXPECT_TRUE(squad_tracker_gone(&t_));
  EXPECT_TRUE(timestamp_valid(t_.gone_time));
}

TEST_F(squad_tracker_test, refusals_leave_no_squad_and_a_destroyed_squad_is_lost) {
  squad_spawn_info no_orders = request_for("five", centre_ + vector3{30.0f, 0.0f, 0.0f}, player_->handle);
  // Kind -1 makes the orders unusable, so the spawn fails after a squad was already made. The
  // count below is taken after the pending run, when that squad has gone.
  no_orders.orders.kind = -1;
  EXPECT_FALSE(squad_tracker_spawn(&t_, player_->handle, &no_orders, false, false));
  world_run_pending(w_, 1);
  int squads = 0;
  squads_each([&](object_squad*) { ++squads; });
  EXPECT_EQ(squads, 0) << "a squad spawned without orders is let go";
  squad_spawn_info no_anchor = request_for("five", centre_, player_->handle);
  EXPECT_FALSE(squad_tracker_spawn(&t_, OBJECT_HANDLE_NONE, &no_anchor, false, false));
  EXPECT_EQ(no_anchor.squad, OBJECT_HANDLE_NONE);
  squad_tracker_reset(&t_);

  object_squad* s = spawn(30.0f);
  ASSERT_NE(s, nullptr);
  // Kept aside because the tracker's own fields change once it finds the squad lost.
  const int32_t id = t_.orders;
  squad_destroy(s);
  world_run_pending(w_, 1);
  squad_tracker_update(&t_);
  EXPECT_EQ(t_.squad, OBJECT_HANDLE_NONE);
  EXPECT_TRUE(released());
  EXPECT_EQ(orders_from_id(id), nullptr) << "a lost squad's orders are freed";
}

// Squads with members: characters with AI records in the characters' world.
class squad_tracker_members_test : public awareness_testing::awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
    game_clock_reset();
    squad_tables_clear();
    orders_world_reset();
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>three</Name><team_name>VIZ</team_name><member_count>3</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
  }
  void TearDown() override {
    // The tracker is reset first, while the squad tables and orders it refers to are still there.
    squad_tracker_reset(&t_);
    squad_tables_clear();
    orders_world_reset();
    awareness_test::TearDown();
  }
  // The player (Korid, hostile to the VIZ) and a tracked squad of three VIZ guards 30 m away.
  object_squad* spawn_with_members(bool release_on_loss) {
    p_ = local_player();
    if (!p_) return nullptr;
    p_->team = TEAM_KORID;
    squad_spawn_info r = request_for("three", origin_ + vector3{30.0f, 0.0f, 0.0f}, p_->handle);
    EXPECT_TRUE(squad_tracker_spawn(&t_, p_->handle, &r, false, release_on_loss)) << thread_scratch_text();
    object_squad* s = squad_from_handle(t_.squad);
    if (!s) return nullptr;
    for (int i = 0; i < 3; ++i) {
      // The members stand at 30, 32 and 34 m, all inside the 50 m that keep a squad in contact.
      npc* n = thinker(vector3{30.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f});
      if (!n) return nullptr;
      n->team = TEAM_VIZ;
      members_[i] = n;
      EXPECT_TRUE(squad_add_member(s, n->handle));
    }
    return s;
  }

  bool released() const { return (t_.flags & SQUAD_TRACKER_RELEASED) != 0; }

  squad_tracker t_;
  player* p_ = nullptr;
  npc* members_[3] = {};
};

TEST_F(squad_tracker_members_test, a_hostile_anchor_is_noted_every_quarter_to_half_second) {
  object_squad* s = spawn_with_members(false);
  ASSERT_NE(s, nullptr);
  ai_awareness* a = aw(members_[1]);
  int notes = 0, last = -1, longest = 0, shortest = 1000000;
  for (int t = 0; t <= 3000; t += 10) {
    // Removing the entry before each update means that one found afterwards was written by this
    // very update, so t is the time of the note.
    ai_awareness_remove_handle(a, AI_AW_ENEMY_EXISTS, p_->handle);
    squad_tracker_update(&t_);
    if (const ai_awareness_entry* e = ai_awareness_find_entry(a, p_->handle, AI_AW_ENEMY_EXISTS)) {
      EXPECT_FLOAT_EQ(e->value, SQUAD_TRACKER_NOTE_STRENGTH);
      // The first note has no predecessor, so only the gaps between notes are measured.
      if (last >= 0) {
        longest = std::max(longest, t - last);
        shortest = std::min(shortest, t - last);
      }
      last = t;
      ++notes;
    }
    advance(10);
  }
  // If the first note comes at once and every gap is half a second plus a frame, notes fall at 0,
  // 510, 1020, 1530, 2040 and 2550 ms: six even in the slowest case.
  EXPECT_GE(notes, 6);
  EXPECT_GE(shortest, SQUAD_TRACKER_AWARENESS_MIN_MS);
  // The extra 10 ms is one frame of the loop, since a note that falls due between frames is seen
  // on the next.
  EXPECT_LE(longest, SQUAD_TRACKER_AWARENESS_MAX_MS + 10);
  EXPECT_FALSE(released()) << "within 50 m the squad stays in contact";
  p_->team = TEAM_VIZ;  // a friendly anchor is never noted
  // Longer than the longest interval, so a note would be due if the anchor were still hostile.
  advance(600);
  ai_awareness_remove_handle(a, AI_AW_ENEMY_EXISTS, p_->handle);
  squad_tracker_update(&t_);
  EXPECT_EQ(ai_awareness_find_entry(a, p_->handle, AI_AW_ENEMY_EXISTS), nullptr);
}

TEST_F(squad_tracker_members_test, release_on_loss_lets_the_squad_go_at_the_first_death_and_remembers_members) {
  object_squad* s = spawn_with_members(true);
  ASSERT_NE(s, nullptr);
  // With all three alive the flag alone releases nothing; it takes a loss.
  squad_tracker_update(&t_);
  EXPECT_FALSE(released());
  members_[0]->hit_points = 0.0f;
  squad_tracker_update(&t_);
  ASSERT_TRUE(released());
  // The release remembers all three, the dead one included; whether the squad is gone depends on
  // who still lives.
  EXPECT_EQ(t_.member_count, 3);
  EXPECT_FALSE(squad_tracker_gone(&t_)) << "two remembered members live";
  squad_destroy(s);
  world_run_pending(w_, 1);
  squad_tracker_update(&t_);
  EXPECT_FALSE(squad_tracker_gone(&t_)) << "also once the squad object is gone";
  vector3 at;
  EXPECT_TRUE(squad_tracker_position(&t_, &at));
  // Once the remembered members are destroyed the tracker has nothing left to locate, so it counts
  // as gone and yields no position.
  for (npc* n : members_) object_destroy(n, w_, false);
  world_run_pending(w_, 1);
  squad_tracker_update(&t_);
  EXPECT_TRUE(squad_tracker_gone(&t_));
  EXPECT_FALSE(squad_tracker_position(&t_, &at));
}

}  // namespace
