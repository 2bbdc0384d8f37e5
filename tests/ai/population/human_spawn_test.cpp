// Human spawn requests over a small world: a loaded zone with a flat grid of navigation cells,
// the test's character type in the spawn type set on a fake container. The run codes, the exact
// first member, the 1 m rule of the spot test, the mesh search's depth and determinism, and the
// refusal of a position that is not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/population/human_spawn.h"
#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_types.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/nav_fixture.h"
#include "world/world_zone.h"

namespace {

char g_box[2];
int g_state = STREAM2_LOADED;
stream2_container* fake_container() { return reinterpret_cast<stream2_container*>(&g_box[0]); }
bool add_ref(stream2_container*) { return true; }
void release(stream2_container*) {}
int container_state(const stream2_container*) { return g_state; }
int no_objects(int, const stream2_container*, spawn_type_object*, int) { return 0; }
void no_destroy(object_handle) {}
object_handle none() { return OBJECT_HANDLE_NONE; }

class human_spawn_test : public awareness_testing::awareness_test {
 public:
  world_zone* zone_of() { return zone_; }

 protected:
  void SetUp() override {
    awareness_test::SetUp();
    g_state = STREAM2_LOADED;
    spawn_type_services_get() = {add_ref, release, container_state, no_objects, no_destroy, none, none};
    spawn_types_clear();
    type_ = character_info_edit(character_info_index("guard"));
    ASSERT_NE(type_, nullptr);
    type_->spawn_resource_index = spawn_type_register_human(fake_container());
    ASSERT_TRUE(spawn_type_keep_pending(spawn_type_set_human(), spawn_type_record_human(type_)));
    // A flat 40 x 40 m grid of 2 m squares round the origin.
    grid_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 20.0f, origin_.z - 20.0f, origin_.x + 20.0f, origin_.z + 20.0f, 2.0f, 0.0f});
  }
  void TearDown() override {
    grid_.reset();
    spawn_types_clear();
    spawn_type_services_reset();
    if (type_) type_->spawn_resource_index = -1;
    awareness_test::TearDown();
  }
  human_spawn_request request(int members, vector3 offset = {}) {
    human_spawn_request r;
    human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
    r.position = origin_ + offset;
    for (int i = 0; i < members; ++i) human_spawn_request_add(&r, type_);
    return r;
  }
  int npcs() const { return w_->type_lists[OBJECT_TYPE_HUMAN].count; }

  character_info* type_ = nullptr;
  std::unique_ptr<nav_test_zone> grid_;
};

TEST_F(human_spawn_test, run_codes) {
  struct row {
    const char* name;
    int answer;
    void (*set_up)(human_spawn_request* r, human_spawn_test* t);
  };
  const row rows[] = {
      {"zone still streaming", 1, [](human_spawn_request*, human_spawn_test* t) { t->zone_of()->state = 1; }},
      {"type neither held nor pending", 2,
       [](human_spawn_request*, human_spawn_test*) { spawn_type_set_release_all(spawn_type_set_human()); }},
      {"container still loading", 1, [](human_spawn_request*, human_spawn_test*) { g_state = STREAM2_LOADING; }},
      {"no members", 2, [](human_spawn_request* r, human_spawn_test*) { r->member_count = 0; }},
      {"no position and no region", 2, [](human_spawn_request* r, human_spawn_test*) { r->position = {}; }},
      {"manager -1", 2, [](human_spawn_request* r, human_spawn_test*) { r->manager = -1; }},
      {"multiplayer match", 2, [](human_spawn_request*, human_spawn_test*) { g_multi_match.network_mode = 1; }},
      {"position not finite", 2,
       [](human_spawn_request* r, human_spawn_test*) { r->position.x = std::numeric_limits<float>::quiet_NaN(); }},
      {"created", 0, [](human_spawn_request*, human_spawn_test*) {}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    g_state = STREAM2_LOADED;
    g_multi_match = multi_match_state{};
    ASSERT_TRUE(spawn_type_keep_pending(spawn_type_set_human(), spawn_type_record_human(type_)));
    const int before = npcs();
    human_spawn_request r = request(1);
    r.flags |= HUMAN_SPAWN_EXACT;
    c.set_up(&r, this);
    EXPECT_EQ(human_spawn_request_run(&r), c.answer);
    EXPECT_EQ(npcs() - before, c.answer == 0 ? 1 : 0) << "a request that does not answer 0 creates nothing here";
    for (int i = 0; i < r.member_count; ++i) {
      if (const object* o = object_from_handle(r.members[i].object)) {
        EXPECT_TRUE(vector3_is_finite(o->position));
      }
    }
  }
  g_multi_match = multi_match_state{};
}

TEST_F(human_spawn_test, the_exact_member_stands_at_the_position_even_when_occupied) {
  make_npc({});
  human_spawn_request r = request(1);
  r.flags |= HUMAN_SPAWN_EXACT;
  ASSERT_EQ(human_spawn_request_run(&r), 0);
  const object* o = object_from_handle(r.members[0].object);
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->position.x, origin_.x);
  EXPECT_FLOAT_EQ(o->position.z, origin_.z);
  EXPECT_TRUE(o->has_flag_d(OBJECT_D_DESPAWNABLE));
}

TEST_F(human_spawn_test, another_npc_refuses_a_spot_within_one_metre) {
  make_npc({0.9f, 0.0f, 0.0f});
  EXPECT_FALSE(human_spot_box_test(origin_, OBJECT_HANDLE_NONE));
  EXPECT_TRUE(human_spot_box_test(origin_ + vector3{-0.1f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE));
}

TEST_F(human_spawn_test, the_mesh_search_places_every_member_on_a_cell_within_five_links) {
  human_spawn_request r = request(4);
  ASSERT_EQ(human_spawn_request_run(&r), 0) << thread_scratch_text();
  EXPECT_GT(human_spawn_last_mesh_visits(), 0);
  EXPECT_LE(human_spawn_last_mesh_depth(), HUMAN_SPAWN_MESH_DEPTH);
  for (int i = 0; i < r.member_count; ++i) {
    const object* o = object_from_handle(r.members[i].object);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(r.members[i].nav_cell[0], 0xffffffffu) << "placed on a cell";
    for (int j = 0; j < i; ++j)
      EXPECT_GE(vector3_distance_squared(o->position, object_from_handle(r.members[j].object)->position), 1.0f);
  }
}

TEST_F(human_spawn_test, the_search_never_goes_more_than_five_links_from_its_first_cells) {
  // Every cell refuses placement: the search walks outward from its first cells and stops.
  for (nav_cell& c : grid_->foot().cells) c.flags |= NAV_CELL_BLOCKED;
  human_spawn_request r = request(1);
  EXPECT_EQ(human_spawn_request_run(&r), 2);
  EXPECT_GT(human_spawn_last_mesh_visits(), 0);
  EXPECT_GE(human_spawn_last_mesh_depth(), 1);
  EXPECT_LE(human_spawn_last_mesh_depth(), HUMAN_SPAWN_MESH_DEPTH);
  EXPECT_EQ(r.members[0].object, OBJECT_HANDLE_NONE);
}

TEST_F(human_spawn_test, a_failed_request_hands_its_characters_to_the_caller) {
  for (nav_cell& c : grid_->foot().cells) c.flags |= NAV_CELL_BLOCKED;
  const int before = npcs();
  human_spawn_request r = request(2);
  r.flags |= HUMAN_SPAWN_EXACT;
  EXPECT_EQ(human_spawn_request_run(&r), 2) << "the second member finds no place";
  ASSERT_NE(object_from_handle(r.members[0].object), nullptr) << "the first stands at the point";
  EXPECT_EQ(r.members[1].object, OBJECT_HANDLE_NONE);
  human_spawn_request_destroy_created(&r);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(npcs(), before) << "the caller gave the character back";
}

TEST_F(human_spawn_test, two_runs_with_one_seed_place_every_member_alike) {
  std::vector<vector3> first, second;
  for (std::vector<vector3>* out : {&first, &second}) {
    random_seed(11);
    human_spawn_request r = request(3, {0.7f, 0.0f, -0.4f});
    ASSERT_EQ(human_spawn_request_run(&r), 0);
    for (int i = 0; i < r.member_count; ++i) {
      out->push_back(object_from_handle(r.members[i].object)->position);
    }
    human_spawn_request_destroy_created(&r);
    world_run_pending(w_, PENDING_DELETE);
  }
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(vector3_distance_squared(first[i], second[i]), 0.0f);
}

TEST_F(human_spawn_test, the_grid_starts_at_the_centre_and_ends_in_the_far_corner) {
  float x, z;
  human_spawn_grid_offset(0, &x, &z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(z, 0.0f);
  human_spawn_grid_offset(13, &x, &z);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(z, 1.5f);
  human_spawn_grid_offset(48, &x, &z);
  EXPECT_EQ(x, -4.5f);
  EXPECT_EQ(z, -4.5f);
}

}  // namespace
