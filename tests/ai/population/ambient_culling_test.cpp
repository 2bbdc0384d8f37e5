// The culling of the ambient population: stale characters asked to leave by age, time out of view
// and the despawn test; requested characters removed only where they may vanish; empty ambient cars
// cleared beyond 160 m; the caps on characters, with the local player's car, his squads and the
// characters kept from removal spared, and nothing destroyed in view.
#include <gtest/gtest.h>

#include <vector>

#include "ai/ai_despawn.h"
#include "ai/population/ambient_culling.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/spawn_helpers.h"
#include "characters/human_ai_marks.h"
#include "services/script_services.h"
#include "tests/ai/civilian/ambient_vehicle_bed.h"
#include "tests/ai/population/ambient_view.h"
#include "vehicles/vehicle_damage.h"
#include "world/level_objects/spawn_node_hooks.h"

namespace ambient_culling_cases {
namespace {

using ambient_vehicle_testing::advance_ms;
using ambient_view_testing::hide_everything;
using ambient_view_testing::view_only_above_z;

object_handle g_squad_member = OBJECT_HANDLE_NONE;
object_handle g_last_car = OBJECT_HANDLE_NONE;

class ambient_culling_test : public ambient_vehicle_testing::ambient_vehicle_bed {
 protected:
  void SetUp() override {
    // The bed's car class is registered before the world is made, so its lists have room for it.
    ASSERT_NE(ambient_vehicle_testing::bare_automobile_class(), 0u);
    ambient_vehicle_bed::SetUp();
    // Long enough after the clock's start for timestamps a minute in the past.
    advance_ms(100000);
    ambient_culling_reset();
    ambient_population_hooks_reset();
    script_services_get().mission_character = script_services_defaults().mission_character;
    ambient_viewer_reset();
    // The viewer and the player stand at the origin, looking along +z.
    ambient_viewer_take(0, origin_, matrix33{}, origin_, {0.0f, 0.0f, 0.0f});
    player_ = local_player();
    ASSERT_NE(player_, nullptr);
    g_squad_member = g_last_car = OBJECT_HANDLE_NONE;
    spawn_node_hooks_get().player_last_vehicle = [] { return g_last_car; };
    npc_services_get().npc_in_player_squad = [](const npc* n) { return n->handle == g_squad_member; };
    hide_everything();
  }
  void TearDown() override {
    ambient_culling_reset();
    ambient_population_hooks_reset();
    script_services_get().mission_character = script_services_defaults().mission_character;
    ambient_viewer_reset();
    camera_view_clear();
    spawn_node_hooks_reset();
    ambient_vehicle_bed::TearDown();
  }
  static void show_everything() { camera_view_clear(); }
  // An ambient character made `age_s` ago and out of view for `hidden_s` (0: not hidden yet).
  npc* member(vector3 offset, int age_s = 30, int hidden_s = 30) {
    npc* n = thinker(offset, "guard");
    if (!n) return nullptr;
    n->flags_d |= OBJECT_D_DESPAWNABLE;
    ambient_npc_mark(n);
    timestamp_set(n->spawn_timer, -age_s * 1000);
    if (hidden_s > 0) timestamp_set(n->offscreen_since, -hidden_s * 1000);
    return n;
  }
  static bool gone(const object* o) { return !o || o->is_being_destroyed(); }
  vehicle* parked(vector3 offset) { return ambient_view_testing::with_box(car(offset)); }
  static bool fading(const npc* n) { return n && (n->npc_flags[2] & NPC_F2_REMOVAL_STARTED); }
  static bool requested(const npc* n) { return n && (n->npc_flags[2] & NPC_F2_DESPAWN_REQUESTED); }
  // Characters enough to bring the world's count to `total`, far off and out of view, made
  // despawnable so that the caps may take them.
  void fill_to(int total, vector3 around = {0.0f, 0.0f, -200.0f}) {
    int i = 0;
    while (w_->subtype_lists[OBJECT_SUBTYPE_NPC].count < total) {
      npc* n = member(around + vector3{static_cast<float>(i % 20) * 2.0f, 0.0f, static_cast<float>(i / 20) * 2.0f});
      ASSERT_NE(n, nullptr);
      ++i;
    }
  }
  int standing() {
    int n = 0;
    const world_object_list& list = w_->subtype_lists[OBJECT_SUBTYPE_NPC];
    for (int i = 0; i < list.count; ++i) {
      const object* o = w_->objects[list.items[i]];
      if (o && !o->is_being_destroyed()) ++n;
    }
    return n;
  }

  player* player_ = nullptr;
};

// Behind the viewer a point 130 m off passes the pedestrians' despawn test (beyond 120 m outside
// the view cone); one 100 m off does not.
TEST_F(ambient_culling_test, stale_characters_are_asked_to_leave_by_age_time_hidden_and_the_despawn_test) {
  struct row {
    const char* name;
    float z;
    int age_s;
    int hidden_s;
    bool keep;
    bool expect;
  };
  const row rows[] = {
      {"15 s old, 6 s hidden, despawn test passes", -130.0f, 15, 6, false, true},
      {"15 s old, 6 s hidden, despawn test fails", -100.0f, 15, 6, false, false},
      {"25 s old asks anyway", -100.0f, 25, 6, false, true},
      {"hidden only 4 s", -130.0f, 25, 4, false, false},
      {"made 9 s ago", -130.0f, 9, 6, false, false},
      {"within 20 m of the player", -15.0f, 60, 60, false, false},
      {"kept from removal", -130.0f, 60, 60, true, false},
  };
  for (const row& r : rows) {
    npc* n = member({0.0f, 0.0f, r.z}, r.age_s, r.hidden_s);
    ASSERT_NE(n, nullptr);
    if (r.keep) n->flags_d &= static_cast<uint8_t>(~OBJECT_D_DESPAWNABLE);
    ambient_cull_stale_npcs();
    EXPECT_EQ(requested(n), r.expect) << r.name;
    object_destroy(n, w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }
}

TEST_F(ambient_culling_test, a_dead_member_leaves_the_population_instead_of_being_asked) {
  npc* n = member({0.0f, 0.0f, -130.0f});
  ASSERT_NE(n, nullptr);
  n->hit_points = 0.0f;
  ambient_cull_stale_npcs();
  EXPECT_FALSE(ambient_npc_is_member(n));
  EXPECT_FALSE(requested(n));
}

// A requested character goes only where it may vanish: never within 20 m (60 m in a car), however
// long hidden; out of view at once, in view by its fade.
TEST_F(ambient_culling_test, requested_characters_vanish_only_where_they_may) {
  npc* near = member({0.0f, 0.0f, -15.0f}, 600, 600);
  npc* far_hidden = member({0.0f, 0.0f, -130.0f}, 30, 6);
  npc* far_seen = member({0.0f, 0.0f, 170.0f}, 30, 0);
  ASSERT_TRUE(near && far_hidden && far_seen);
  for (npc* n : {near, far_hidden, far_seen}) n->npc_flags[2] |= NPC_F2_DESPAWN_REQUESTED;
  // Only what lies behind the viewer is out of view: the character ahead, 170 m from the camera
  // (beyond the band of the despawn test), is seen.
  view_only_above_z(origin_.z);
  for (int i = 0; i < 20; ++i) {
    ambient_despawn_pass();
    ambient_culling_update();
    advance_ms(500);
  }
  EXPECT_FALSE(gone(near));
  EXPECT_FALSE(fading(near));
  EXPECT_TRUE(gone(far_hidden));
  EXPECT_FALSE(gone(far_seen)) << "a character in view is never destroyed at once";
  EXPECT_TRUE(fading(far_seen));
}

// A civilian fighting beside the player stays, however long it was asked to leave; once he lets it
// go it leaves as any other.
TEST_F(ambient_culling_test, a_fighter_beside_the_player_stays_until_he_lets_it_go) {
  npc* fighter = member({0.0f, 0.0f, -130.0f});
  ASSERT_NE(fighter, nullptr);
  fighter->ai_marks.flags |= HUMAN_AI_JOINED_PLAYER;
  fighter->npc_flags[2] |= NPC_F2_DESPAWN_REQUESTED;
  fill_to(95);
  for (int i = 0; i < 4; ++i) {
    ambient_despawn_pass();
    ambient_culling_update();
    ambient_cull_npc_caps();
    advance_ms(500);
  }
  EXPECT_FALSE(gone(fighter));
  EXPECT_FALSE(fading(fighter));
  fighter->ai_marks.flags = (fighter->ai_marks.flags & ~HUMAN_AI_JOINED_PLAYER) | HUMAN_AI_LEFT_PLAYER;
  ambient_despawn_pass();
  EXPECT_TRUE(gone(fighter));
}

// A requested rider goes with the car when it drives or rides alone, else on its own; out of view
// at once, in view by fades (the car's 1000 ms when its driver goes).
TEST_F(ambient_culling_test, requested_riders_take_their_car_when_they_drive_it) {
  struct row {
    const char* name;
    float z;  // behind the viewer (negative) is out of view
    bool requester_drives;
    bool two_aboard;
    bool car_destroyed;
    bool car_fading;
    bool requester_destroyed;
    bool requester_fading;
    bool other_destroyed;
  };
  const row rows[] = {
      {"hidden, the driver asks", -270.0f, true, true, true, false, true, false, true},
      {"hidden, a passenger asks", -270.0f, false, true, false, false, true, false, false},
      {"hidden, the only rider asks", -270.0f, false, false, true, false, true, false, false},
      {"seen, the driver asks", 210.0f, true, true, false, true, false, true, false},
      {"seen, a passenger asks", 210.0f, false, true, false, false, false, true, false},
  };
  view_only_above_z(origin_.z);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vehicle* v = parked({0.0f, 0.0f, r.z});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(ambient_car_mark(v));
    npc* requester = member({0.0f, 0.0f, r.z});
    npc* other = r.two_aboard ? member({1.0f, 0.0f, r.z}) : nullptr;
    ASSERT_NE(requester, nullptr);
    seat(v, requester, r.requester_drives ? 0 : 1);
    if (other) seat(v, other, r.requester_drives ? 1 : 0);
    requester->npc_flags[2] |= NPC_F2_DESPAWN_REQUESTED;
    ambient_despawn_pass();
    EXPECT_EQ(gone(v), r.car_destroyed);
    EXPECT_EQ((v->veh_flags & VEH_F_REMOVING) != 0, r.car_fading);
    EXPECT_EQ(gone(requester), r.requester_destroyed);
    EXPECT_EQ(fading(requester), r.requester_fading);
    if (other) {
      EXPECT_EQ(gone(other), r.other_destroyed);
    }
    for (object* o : {static_cast<object*>(v), static_cast<object*>(requester), static_cast<object*>(other)})
      if (o) object_destroy(o, w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }
}

TEST_F(ambient_culling_test, an_empty_ambient_car_goes_beyond_160_m) {
  struct row {
    float z;
    bool seen;
    bool destroyed;
    bool fading;
  };
  const row rows[] = {{-150.0f, false, false, false}, {-170.0f, false, true, false}, {-170.0f, true, false, true}};
  for (const row& r : rows) {
    vehicle* v = parked({0.0f, 0.0f, r.z});
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(ambient_car_mark(v));
    if (r.seen)
      show_everything();
    else
      hide_everything();
    ambient_cull_empty_cars();
    EXPECT_EQ(gone(v), r.destroyed) << r.z;
    EXPECT_EQ((v->veh_flags & VEH_F_REMOVING) != 0, r.fading) << r.z;
    object_destroy(v, w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }
}

// Over 23 automobiles the spare ones go: kept within 40 m, between 40 and 160 m only out of view,
// beyond 160 m always (by a fade in view); cars the level placed or a squad holds stay.
TEST_F(ambient_culling_test, spare_automobiles_go_by_distance_and_view_over_23) {
  struct row {
    const char* name;
    float z;
    bool despawnable;
    bool destroyed;
    bool fading;
  };
  // What lies behind the viewer (negative z) is out of view.
  const row rows[] = {
      {"30 m hidden", -30.0f, true, false, false},  {"100 m hidden", -100.0f, true, true, false},
      {"100 m seen", 100.0f, true, false, false},   {"170 m seen", 170.0f, true, false, true},
      {"170 m hidden", -170.0f, true, true, false}, {"placed by the level", -170.0f, false, false, false},
  };
  std::vector<vehicle*> filler;
  for (int i = 0; i < AMBIENT_CULL_CARS_SOFT; ++i) {
    filler.push_back(parked({static_cast<float>(i) * 6.0f - 70.0f, 0.0f, 20.0f}));
    ASSERT_NE(filler.back(), nullptr);
  }
  view_only_above_z(origin_.z);
  for (const row& r : rows) {
    vehicle* v = parked({0.0f, 0.0f, r.z});
    ASSERT_NE(v, nullptr);
    if (r.despawnable) v->flags_d |= OBJECT_D_DESPAWNABLE;
    ambient_cull_spare_automobiles();
    EXPECT_EQ(gone(v), r.destroyed) << r.name;
    EXPECT_EQ((v->veh_flags & VEH_F_REMOVING) != 0, r.fading) << r.name;
    object_destroy(v, w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }
  for (vehicle* v : filler) EXPECT_FALSE(gone(v)) << "placed by the level";
}

// Over 29 automobiles one goes each frame: first one already fading out of view, else the farthest
// empty one out of view; never the player's.
TEST_F(ambient_culling_test, over_29_automobiles_one_goes_each_frame_out_of_view) {
  std::vector<vehicle*> cars;
  for (int i = 0; i < AMBIENT_CULL_CARS_HARD + 1; ++i) {
    cars.push_back(
        parked({static_cast<float>(i % 10) * 6.0f - 30.0f, 0.0f, -20.0f - static_cast<float>(i / 10) * 10.0f}));
    ASSERT_NE(cars.back(), nullptr);
    cars.back()->flags_d |= OBJECT_D_DESPAWNABLE;
  }
  vehicle* farthest = parked({0.0f, 0.0f, -200.0f});
  vehicle* mine = parked({0.0f, 0.0f, -220.0f});
  ASSERT_TRUE(farthest && mine);
  farthest->flags_d |= OBJECT_D_DESPAWNABLE;
  mine->flags_d |= OBJECT_D_DESPAWNABLE;
  player_->vehicle_handle = mine->handle;
  vehicle_begin_removal(cars[3], AMBIENT_CULL_CAR_FADE_MS, false);
  hide_everything();
  ambient_cull_automobile_cap();
  EXPECT_TRUE(gone(cars[3])) << "the one already leaving";
  world_run_pending(w_, PENDING_DELETE);
  ambient_cull_automobile_cap();
  EXPECT_TRUE(gone(farthest));
  EXPECT_FALSE(gone(mine));
  player_->vehicle_handle = OBJECT_HANDLE_NONE;
}

// Over 89 characters bodies go even within 75 m when out of view; over 74 only beyond 75 m, and in
// view only by a fade beyond 100 m.
TEST_F(ambient_culling_test, the_caps_clear_dead_bodies_by_count_distance_and_view) {
  struct row {
    const char* name;
    int total;
    float z;
    bool seen;
    bool destroyed;
    bool fading;
  };
  const row rows[] = {
      {"90, 30 m, hidden", 90, -30.0f, false, true, false}, {"80, 30 m, hidden", 80, -30.0f, false, false, false},
      {"80, 90 m, hidden", 80, -90.0f, false, true, false}, {"90, 30 m, seen", 90, 30.0f, true, false, false},
      {"80, 110 m, seen", 80, 110.0f, true, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    npc* body = member({0.0f, 0.0f, r.z});
    ASSERT_NE(body, nullptr);
    body->hit_points = 0.0f;
    // The living ones stand at 60 m in view (none is asked to leave or thinned).
    fill_to(r.total, {0.0f, 0.0f, 60.0f});
    view_only_above_z(origin_.z);
    ambient_cull_npc_caps();
    EXPECT_EQ(gone(body), r.destroyed);
    EXPECT_EQ(fading(body), r.fading);
    for (int i = 0; i < w_->subtype_lists[OBJECT_SUBTYPE_NPC].count; ++i)
      object_destroy(w_->objects[w_->subtype_lists[OBJECT_SUBTYPE_NPC].items[i]], w_, false);
    world_run_pending(w_, PENDING_DELETE);
  }
}

// The last resort thins the characters down to 75 out of view, passing over the members of the
// player's squads, those kept from removal and the riders of his car; in view nothing is destroyed.
TEST_F(ambient_culling_test, the_hard_cap_spares_the_players_own_and_destroys_nothing_in_view) {
  vehicle* mine = parked({0.0f, 0.0f, 5.0f});
  ASSERT_NE(mine, nullptr);
  player_->vehicle_handle = g_last_car = mine->handle;
  npc* rider = member({0.0f, 0.0f, -150.0f});
  npc* squad = member({0.0f, 0.0f, -150.0f});
  npc* keep = member({0.0f, 0.0f, -150.0f});
  ASSERT_TRUE(rider && squad && keep);
  seat(mine, rider, 1);
  g_squad_member = squad->handle;
  keep->flags_d &= static_cast<uint8_t>(~OBJECT_D_DESPAWNABLE);
  fill_to(95);
  show_everything();
  ambient_cull_npc_caps();
  EXPECT_EQ(standing(), 95) << "nothing is destroyed at once in view";
  hide_everything();
  ambient_cull_npc_caps();
  EXPECT_EQ(standing(), AMBIENT_CULL_NPCS_LEFT);
  for (npc* n : {rider, squad, keep}) EXPECT_FALSE(gone(n));
  EXPECT_FALSE(gone(mine));
  player_->vehicle_handle = OBJECT_HANDLE_NONE;
}

TEST_F(ambient_culling_test, the_may_vanish_tests_keep_mission_characters_near_the_player) {
  script_services_get().mission_character = [](const npc*) { return true; };
  script_services_get().mission_running = [] { return true; };
  npc* on_foot = member({0.0f, 0.0f, -110.0f}, 60, 60);
  npc* far_on_foot = member({0.0f, 0.0f, -125.0f}, 60, 60);
  ASSERT_TRUE(on_foot && far_on_foot);
  EXPECT_FALSE(ambient_npc_may_vanish(on_foot->ai_info));
  EXPECT_TRUE(ambient_npc_may_vanish(far_on_foot->ai_info));
  vehicle* v = parked({0.0f, 0.0f, -200.0f});
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(ambient_car_may_vanish(v, far_on_foot->ai_info)) << "260 m for a mission character in a car";
  script_services_reset();
  EXPECT_TRUE(ambient_car_may_vanish(v, far_on_foot->ai_info));
}

}  // namespace
}  // namespace ambient_culling_cases
