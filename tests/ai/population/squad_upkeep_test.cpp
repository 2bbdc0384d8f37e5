// The squad upkeep: the near and far flags from the two radii, regulated every 2 s toward 40 to 50
// members near the player, the radii's defaults as their bound, and nothing while paused; a squad
// whose vehicle type is not ready waits for it through the spawn pass.
#include <cmath>
#include <vector>

#include "ai/population/squad_upkeep.h"
#include "base/clock.h"
#include "base/xtbl.h"
#include "tests/world/level_objects/squad_world_fixture.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad_hooks.h"
#include "world/level_objects/squad_life.h"
#include "world/level_objects/squad_spawn_service.h"

namespace {

// The clock takes microseconds, and both of its arguments get the same step.
void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// Any frame time above zero means the game runs; 0 means it is paused.
constexpr float FRAME = 1.0f / 30.0f;

class squad_upkeep_test : public squad_world {
 protected:
  void SetUp() override {
    squad_world::SetUp();
    game_clock_reset();
    // The radii and timers live in shared state between calls, so each test has to start them
    // afresh.
    squad_upkeep_reset();
  }
  // Squads of five members at these distances (metres, along x) from the player.
  std::vector<object_squad*> squads_at(std::initializer_list<float> distances) {
    // The result keeps the order of the distances, so s[i] stands at the i-th distance.
    std::vector<object_squad*> out;
    for (float d : distances) out.push_back(squad_at(centre_ + vector3{d, 0.0f, 0.0f}));
    return out;
  }
  // True for the near flag alone. A squad with neither flag, not judged yet, is neither near nor
  // far, so the two tests are not opposites.
  static bool is_near(const object_squad* s) {
    return (s->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)) == SQUAD_IN_RANGE;
  }
  static bool is_far(const object_squad* s) {
    return (s->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)) == SQUAD_OUT_OF_RANGE;
  }
  void regulate() {
    // Steps the clock by one full regulation interval first, so that the single update after it
    // regulates the radii.
    advance_ms(SQUAD_UPKEEP_REGULATION_MS);
    squad_upkeep_update_with(FRAME);
  }
};

TEST_F(squad_upkeep_test, sixty_members_shrink_past_the_farthest_and_thirty_grow_to_the_nearest_far) {
  // Twelve squads of five members, 10 m apart, make 60 members, above the upper mark of 50.
  std::vector<object_squad*> s = squads_at({100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210});
  squad_upkeep_update_with(FRAME);
  // A reference to the live state, so the checks further down see the values after later updates.
  const squad_upkeep_state& st = squad_upkeep_state_get();
  EXPECT_EQ(st.near_members, 60);
  EXPECT_TRUE(is_far(s.back())) << "the farthest of 60 members becomes far";
  for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_TRUE(is_near(s[i])) << i;
  // 95 % of 210 m is 199.5 m. The squad at 200 m is still expected to be near, since this update
  // turns just the farthest one far.
  const float c = 210.0f * 0.95f;
  // The state stores squared radii, hence the roots.
  EXPECT_NEAR(std::sqrt(st.outer_sq), c, 0.05f);
  EXPECT_NEAR(std::sqrt(st.inner_sq), c * SQUAD_UPKEEP_INNER_SHARE, 0.05f);
  // Six squads go: 30 members near; the nearest far squad becomes near and the radii grow to it.
  for (int i = 0; i < 6; ++i) squad_destroy(s[i]);
  regulate();
  // Squads at 160 to 210 m are left. The nearest far one, at 170 m, sets the inner radius to 178.5
  // m, and the outer follows by dividing by the share.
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
  // Both stand at 280 m, between the two default radii, so the virtual flag alone decides. Ten
  // members are far below 40, yet the radii cannot grow past their defaults to take in the first
  // squad.
  std::vector<object_squad*> s = squads_at({280, 280});
  s[1]->squad_flags &= ~SQUAD_VIRTUAL;  // a spawned squad counts out to the outer radius
  squad_upkeep_update_with(FRAME);
  EXPECT_TRUE(is_far(s[0])) << "flag bit 0 at 280 m";
  EXPECT_TRUE(is_near(s[1]));
}

TEST_F(squad_upkeep_test, while_paused_nothing_is_updated_or_flagged) {
  std::vector<object_squad*> s = squads_at({50});
  EXPECT_FALSE(squad_upkeep_update_with(0.0f) && (s[0]->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)));
  // A paused update sets neither flag, so the squad is still unjudged until the first running
  // frame.
  EXPECT_EQ(s[0]->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE), 0u);
  squad_upkeep_update_with(FRAME);
  EXPECT_TRUE(is_near(s[0]));
  int near_count = 0, far_count = 0;
  squad_upkeep_flag_counts(&near_count, &far_count);
  EXPECT_EQ(near_count, 1);
  EXPECT_EQ(far_count, 0);
}

// Global because the member hook is a lambda without captures and has to recognise these two
// handles.
object_handle g_walkers[2];

TEST_F(squad_upkeep_test, a_squad_given_a_new_place_has_its_members_moved_there_by_the_relocation_pass) {
  object_squad* s = squad_at(centre_ + vector3{20.0f, 0.0f, 0.0f});
  for (int i = 0; i < 2; ++i) g_walkers[i] = probe(centre_ + vector3{21.0f + i, 0.0f, 0.0f}, zone_)->handle;
  // The hooks are global. This copy is put back at the end so the test's own member hook does not
  // outlive it.
  const squad_object_hooks saved = squad_object_hooks_get();
  squad_object_hooks_get().member = [](object_handle m, squad_member_view* out) {
    // Returning false for any other handle tells the caller it is no member, and leaves the view
    // unwritten.
    if (m != g_walkers[0] && m != g_walkers[1]) return false;
    *out = squad_member_view{};
    out->npc = out->alive = true;
    return true;
  };
  for (object_handle m : g_walkers) ASSERT_TRUE(squad_add_member(s, m));
  squad_upkeep_update_with(FRAME);  // the relocation timer starts
  const vector3 to = centre_ + vector3{-60.0f, 0.0f, 40.0f};
  squad_place_at(s, to, matrix33{});
  // Placing the squad moves its position at once but only marks the members, who stay behind until
  // the relocation pass runs.
  EXPECT_TRUE(squad_wants_relocation(s));
  int frames = 0;
  // The limit of 60 frames, 1980 ms, ends the loop if the pass never comes.
  while (squad_wants_relocation(s) && frames < 60) {
    advance_ms(33);
    squad_upkeep_update_with(FRAME);
    ++frames;
    EXPECT_EQ(s->position.x, to.x) << "the leader does not pull the squad back before it moves";
  }
  // A timer that runs out within a frame is noticed at the frame's end, so one step of 33 ms is
  // allowed on top of the longest wait.
  EXPECT_LE(frames * 33, SQUAD_UPKEEP_RELOCATION_MAX_MS + 33);
  const object* a = object_from_handle(g_walkers[0]);
  const object* b = object_from_handle(g_walkers[1]);
  // Compares squares: the first member ends 0.75 m from the new place, not on it, which gives
  // 0.5625.
  EXPECT_NEAR(vector3_distance_squared(a->position, to), 0.75f * 0.75f, 0.01f);
  EXPECT_NEAR(vector3_distance_squared(a->position, b->position), SQUAD_RELOCATE_SPACING * SQUAD_RELOCATE_SPACING,
              0.01f);
  squad_object_hooks_get() = saved;
}

}  // namespace

namespace {

const char MEMBER[] = "soldier";
// The type name the vehicle hook hands out; null means no type is ready. The tests change it
// midway to let a waiting squad go on.
const char* g_ready_type = nullptr;
int g_type_asks = 0;
// Lets the creation hooks, which capture nothing, make objects through the fixture's protected
// members.
probe_object* (*g_make)(const vector3&) = nullptr;

class waiting_squad_test : public squad_upkeep_test {
 protected:
  void SetUp() override {
    squad_upkeep_test::SetUp();
    g_ready_type = nullptr;
    g_type_asks = 0;
    // Static so that the lambda can use it without a capture. It is set again in each SetUp, since
    // every test runs on a new fixture object.
    static waiting_squad_test* self;
    self = this;
    g_make = [](const vector3& at) { return self->probe(at, self->zone_); };
    xml_node* t = xtbl_open_text(
        "<root><Table><Vehicle_Spawn_Group><Name>cars</Name><Vehicle>sedan</Vehicle></Vehicle_Spawn_Group>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    spawn_vehicle_groups_load_from(t);
    xtbl_close(t);
    // Counts each question, so a test can tell how often the spawn pass asked, and answers with
    // the current type name.
    population_spawn_hooks_get().squad_vehicle_type = [](int32_t, const spawn_vehicle_group*) {
      ++g_type_asks;
      return g_ready_type;
    };
    // Vehicles and characters are both made as plain probe objects; the squad code just needs a
    // valid handle back.
    level_area_hooks_get().vehicle_create = [](const char*, const vector3& at, const matrix33&) {
      return g_make(at)->handle;
    };
    squad_object_hooks_get().spawn_character = [](const char*, const vector3& at, const matrix33&) {
      return g_make(at)->handle;
    };
    // Any handle that still resolves counts as a living npc, so no list of members has to be kept
    // here.
    squad_object_hooks_get().member = [](object_handle m, squad_member_view* out) {
      if (!object_from_handle(m)) return false;
      *out = squad_member_view{};
      out->npc = out->alive = true;
      return true;
    };
    squad_definition_hooks& d = squad_definition_hooks_get();
    d.character_for_team = [](int, int32_t*) -> const void* { return MEMBER; };
    d.character_name = [](const void* c) { return static_cast<const char*>(c); };
  }
  void TearDown() override {
    // The hooks are global and reach into this fixture, so they are reset before the base is torn
    // down.
    population_spawn_hooks_reset();
    level_area_hooks_reset();
    squad_object_hooks_reset();
    squad_definition_hooks_reset();
    squad_upkeep_test::TearDown();
  }
  // A squad of the definition with the "cars" group and orders to attack at the centre, 60 m off.
  int request(squad_spawn_info* info) {
    // Starts from a fresh request on each call, because the capacity test passes the same info
    // again and again. The result is 0 for a squad made and 2 for a full table.
    squad_spawn_info_init(info);
    info->position = centre_ + vector3{60.0f, 0.0f, 0.0f};
    info->definition = squad_definition_from_name("five");
    info->group = spawn_vehicle_group_find("cars");
    info->orders.kind = ORDERS_KIND_ATTACK;
    info->orders.team = 1;
    info->orders.position = centre_;
    return squad_spawn_request_run(info);
  }
  // Frames of 33 ms for the milliseconds given.
  void run_ms(int ms) {
    // Rounds up to whole frames: 1000 ms takes 31 steps, 1023 ms in all.
    for (int t = 0; t < ms; t += 33) {
      advance_ms(33);
      squad_upkeep_update_with(FRAME);
    }
  }
};

// A squad whose vehicle type is not ready is made without its vehicle and stays virtual, asked
// again by each spawn pass (every 60..100 ms); once a type is ready the next pass makes the vehicle
// and the members.
TEST_F(waiting_squad_test, a_squad_waits_for_its_vehicle_type_and_spawns_once_it_is_ready) {
  squad_spawn_info info;
  ASSERT_EQ(request(&info), 0) << thread_scratch_text();
  object_squad* s = squad_from_handle(info.squad);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->vehicle, OBJECT_HANDLE_NONE) << "no vehicle of a type not ready";
  EXPECT_EQ(s->vehicle_group, spawn_vehicle_group_find("cars")) << "the squad keeps its group";
  // The orders are made with the squad and do not wait for the vehicle.
  EXPECT_NE(info.orders_id, -1);
  // Taken after the request, so that any question asked while making the squad is not counted as a
  // spawn pass.
  const int asked = g_type_asks;
  run_ms(1000);
  EXPECT_EQ(s->vehicle, OBJECT_HANDLE_NONE);
  EXPECT_EQ(s->member_count, 0) << "no members before the vehicle";
  EXPECT_TRUE(s->squad_flags & SQUAD_VIRTUAL) << "the squad waits virtual";
  // With passes 60 to 100 ms apart, one second gives at least 10 - 1 = 9 questions and at most 16
  // + 1 = 17.
  EXPECT_GE(g_type_asks - asked, 1000 / SQUAD_UPKEEP_SPAWN_MAX_MS - 1) << "asked again by every spawn pass";
  EXPECT_LE(g_type_asks - asked, 1000 / SQUAD_UPKEEP_SPAWN_MIN_MS + 1);
  g_ready_type = "sedan";
  // The longest gap between two passes plus one frame, so at least one pass falls into this time.
  run_ms(SQUAD_UPKEEP_SPAWN_MAX_MS + 33);
  EXPECT_NE(s->vehicle, OBJECT_HANDLE_NONE) << "the vehicle once its type is ready";
  EXPECT_EQ(s->member_count, 5);
  EXPECT_FALSE(s->squad_flags & SQUAD_VIRTUAL);
}

TEST_F(waiting_squad_test, a_ready_type_gives_the_vehicle_at_once_and_a_full_squad_table_refuses) {
  g_ready_type = "sedan";
  squad_spawn_info info;
  ASSERT_EQ(request(&info), 0);
  EXPECT_NE(squad_from_handle(info.squad)->vehicle, OBJECT_HANDLE_NONE) << "made with the squad";
  g_ready_type = nullptr;  // the other squads wait without vehicles
  // Counts the squad made above. The loop stops at the first refusal or at capacity, and the check
  // after it tells the two apart.
  int made = 1;
  while (made < SQUAD_CAPACITY && request(&info) == 0) ++made;
  ASSERT_EQ(made, SQUAD_CAPACITY);
  // Taken with the table already full, so any difference afterwards comes from the refused request
  // alone.
  const int orders_before = orders_used();
  EXPECT_EQ(request(&info), 2) << "the squad table is full";
  // The info held the last squad's handle before this call; a refusal must not leave it there for
  // the caller to use.
  EXPECT_EQ(info.squad, OBJECT_HANDLE_NONE);
  EXPECT_EQ(orders_used(), orders_before) << "a refused request leaves no orders";
}

}  // namespace
