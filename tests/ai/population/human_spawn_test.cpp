// Human spawn requests over a small world: a loaded zone with a flat grid of navigation cells,
// the test's character type in the spawn type set on a fake container. The run codes, the exact
// first member, the 1 m rule of the spot test, the mesh search's depth and determinism, the
// refusal of a position that is not finite, and the node strategies (cover and guard nodes under a
// location object, action nodes of the request's group).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ai/population/human_spawn.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "ai/population/spawn_types.h"
#include "app/match_state.h"
#include "app/stream2.h"
#include "base/message.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/ai/nav_fixture.h"
#include "tests/world/node_types_fixture.h"
#include "world/inventory_items.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/prop_keys.h"
#include "world/world_zone.h"

namespace {

// Storage that lends its address to the fake container. The fakes below never read through the
// pointer, so its contents don't matter.
char g_box[2];
// The load state the fake services report for whichever container is asked about. Tests change it
// to imitate loading, and SetUp puts it back.
int g_state = STREAM2_LOADED;
stream2_container* fake_container() { return reinterpret_cast<stream2_container*>(&g_box[0]); }
bool add_ref(stream2_container*) { return true; }
void release(stream2_container*) {}
int container_state(const stream2_container*) { return g_state; }
// Answers that the container holds no objects, so the spawn types have nothing to create from it
// and the destroy fake has nothing to do.
int no_objects(int, const stream2_container*, spawn_type_object*, int) { return 0; }
void no_destroy(object_handle) {}
object_handle none() { return OBJECT_HANDLE_NONE; }

// Adds to the awareness fixture's world, zone and origin what a request needs before it can answer
// 0: a character type held by the spawn type set and a navigation grid to stand on.
class human_spawn_test : public awareness_testing::awareness_test {
 public:
  // Public because the row functions of the run code test hold a plain fixture pointer, through
  // which a derived test class can't reach the protected zone.
  world_zone* zone_of() { return zone_; }

 protected:
  // The order matters: the fake services go in before a type is registered with the fake
  // container, and the type gets its resource index before the set is asked to keep its record.
  void SetUp() override {
    awareness_test::SetUp();
    g_state = STREAM2_LOADED;
    spawn_type_services_get() = {add_ref, release, container_state, no_objects, no_destroy, none, none};
    spawn_types_clear();
    type_ = character_info_edit(character_info_index("guard"));
    ASSERT_NE(type_, nullptr);
    type_->spawn_resource_index = spawn_type_register_human(fake_container());
    // A request answers 2 for a type that is neither held nor pending, so without this step no
    // test could create a character.
    ASSERT_TRUE(spawn_type_keep_pending(spawn_type_set_human(), spawn_type_record_human(type_)));
    // A flat 40 x 40 m grid of 2 m squares round the origin.
    grid_ = std::make_unique<nav_test_zone>(
        nav_grid{origin_.x - 20.0f, origin_.z - 20.0f, origin_.x + 20.0f, origin_.z + 20.0f, 2.0f, 0.0f});
  }
  // Runs backwards through SetUp. The spawn types are cleared while the fakes are still installed,
  // so that any release of the fake container goes to them and not to the real streaming. The type
  // may be null if SetUp stopped early.
  void TearDown() override {
    grid_.reset();
    spawn_types_clear();
    spawn_type_services_reset();
    // The character's row belongs to the character table, so it must not keep an index into the
    // spawn types just cleared.
    if (type_) type_->spawn_resource_index = -1;
    awareness_test::TearDown();
  }
  // Builds a request with no strategy flags, which leaves its members to the mesh search; tests
  // add flags before running it. Init comes first, as the position and members are written over
  // its defaults.
  human_spawn_request request(int members, vector3 offset = {}) {
    human_spawn_request r;
    human_spawn_request_init(&r, HUMAN_SPAWN_MANAGER_NODES);
    r.position = origin_ + offset;
    for (int i = 0; i < members; ++i) human_spawn_request_add(&r, type_);
    return r;
  }
  // Deleted characters leave this count only after the pending deletes have run, so a test must
  // run those before comparing.
  int npcs() const { return w_->type_lists[OBJECT_TYPE_HUMAN].count; }
  // A level object of the class at the offset, a child of `parent` when given.
  object* place(const char* class_name, vector3 offset, object_handle parent = OBJECT_HANDLE_NONE,
                const char* animation_type = nullptr) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, origin_ + offset, matrix33());
    if (animation_type) prop_block_add_string(animation_type, &block, pk_animation_type);
    prop_block_add_string("None", &block, pk_dummy_type);  // read by dummies only
    object* o = object_create(w_, object_type_id(class_name), &block, zone_, parent);
    // Freed before the result is checked, so a failed creation doesn't leak the block.
    prop_block_free(&block);
    EXPECT_NE(o, nullptr) << thread_scratch_text();
    // No streaming runs in these tests, so the flag is set by hand.
    if (o) o->flags_b |= OBJECT_B_STREAMED_IN;
    return o;
  }
  // Follows the handle without a null check: use it only for a member the run has created.
  const vector3& placed(const human_spawn_request& r, int i) {
    return object_from_handle(r.members[i].object)->position;
  }
  // Destroying only queues the characters; running the pending deletes removes them, so that the
  // next request in the same test finds their places free.
  void destroy(human_spawn_request* r) {
    human_spawn_request_destroy_created(r);
    world_run_pending(w_, PENDING_DELETE);
  }

  character_info* type_ = nullptr;
  std::unique_ptr<nav_test_zone> grid_;
};

// The codes are 0 for created, 1 while the zone or the container is still loading, and 2 for a
// request that can't be met. Each row starts from a request that would succeed and spoils one
// condition; the last row spoils none and proves the starting point good.
TEST_F(human_spawn_test, run_codes) {
  struct row {
    const char* name;
    int answer;
    // A plain function pointer: the rows' lambdas capture nothing and get the request and the
    // fixture as arguments.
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
    // Undoes what the row before may have changed. The zone, the container state, the match and
    // the kept type all outlive a single request, and one left spoiled would decide the next row's
    // answer.
    zone_->state = ZONE_STATE_OBJECTS_CREATED;
    g_state = STREAM2_LOADED;
    g_multi_match = multi_match_state{};
    ASSERT_TRUE(spawn_type_keep_pending(spawn_type_set_human(), spawn_type_record_human(type_)));
    const int before = npcs();
    human_spawn_request r = request(1);
    // An exact first member needs no free spot, so the row's own change decides the answer.
    r.flags |= HUMAN_SPAWN_EXACT;
    // Called after the request is complete, so a row can also overwrite its fields, such as the
    // member count or the position.
    c.set_up(&r, this);
    EXPECT_EQ(human_spawn_request_run(&r), c.answer);
    EXPECT_EQ(npcs() - before, c.answer == 0 ? 1 : 0) << "a request that does not answer 0 creates nothing here";
    for (int i = 0; i < r.member_count; ++i) {
      if (const object* o = object_from_handle(r.members[i].object)) {
        EXPECT_TRUE(vector3_is_finite(o->position));
      }
    }
  }
  // The match state is global and this fixture's SetUp and TearDown don't touch it.
  g_multi_match = multi_match_state{};
}

// The other character stands on the very point requested, where the spot test would refuse; the
// exact flag must skip that test for the first member.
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

// From the origin the other character is 0.9 m away and the spot is refused. Moving the spot 0.1 m
// the other way makes it about 1.0 m, which is accepted, so the limit itself is free.
TEST_F(human_spawn_test, another_npc_refuses_a_spot_within_one_metre) {
  make_npc({0.9f, 0.0f, 0.0f});
  EXPECT_FALSE(human_spot_box_test(origin_, OBJECT_HANDLE_NONE));
  EXPECT_TRUE(human_spot_box_test(origin_ + vector3{-0.1f, 0.0f, 0.0f}, OBJECT_HANDLE_NONE));
}

// Without strategy flags all four members go through the mesh search. The squared distance of each
// pair must be at least 1, so members placed earlier in the same request count as occupants for
// the later ones.
TEST_F(human_spawn_test, the_mesh_search_places_every_member_on_a_cell_within_five_links) {
  human_spawn_request r = request(4);
  ASSERT_EQ(human_spawn_request_run(&r), 0) << thread_scratch_text();
  EXPECT_GT(human_spawn_last_mesh_visits(), 0);
  EXPECT_LE(human_spawn_last_mesh_depth(), HUMAN_SPAWN_MESH_DEPTH);
  for (int i = 0; i < r.member_count; ++i) {
    const object* o = object_from_handle(r.members[i].object);
    ASSERT_NE(o, nullptr);
    // All bits set means that no cell was recorded.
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
  // The visits show that the search really ran and the request wasn't refused beforehand; the
  // depth of at least 1 shows that it left its first cells.
  EXPECT_GT(human_spawn_last_mesh_visits(), 0);
  EXPECT_GE(human_spawn_last_mesh_depth(), 1);
  EXPECT_LE(human_spawn_last_mesh_depth(), HUMAN_SPAWN_MESH_DEPTH);
  EXPECT_EQ(r.members[0].object, OBJECT_HANDLE_NONE);
}

// A run that fails halfway doesn't clean up. The exact first member ignores the blocked cells and
// is created, the second needs a cell and finds none, so the answer is 2 with one live character
// that the caller must destroy.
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

// The offset puts the request off the corners and the middles of the 2 m squares, so the start
// isn't a symmetrical one.
TEST_F(human_spawn_test, two_runs_with_one_seed_place_every_member_alike) {
  std::vector<vector3> first, second;
  for (std::vector<vector3>* out : {&first, &second}) {
    // Seeding again before each run starts both from the same random sequence.
    random_seed(11);
    human_spawn_request r = request(3, {0.7f, 0.0f, -0.4f});
    ASSERT_EQ(human_spawn_request_run(&r), 0);
    for (int i = 0; i < r.member_count; ++i) {
      out->push_back(object_from_handle(r.members[i].object)->position);
    }
    // The first run's characters must be gone, or they would occupy the spots the second run has
    // to choose again.
    human_spawn_request_destroy_created(&r);
    world_run_pending(w_, PENDING_DELETE);
  }
  ASSERT_EQ(first.size(), second.size());
  // Zero is meant exactly: the same seed and world must repeat the same arithmetic, so no
  // tolerance is given.
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(vector3_distance_squared(first[i], second[i]), 0.0f);
}

// Of five nodes two can be used: the plain one and the one flagged near the ground, which shows
// that not every flag rules a node out. Three members are asked for, so the usable nodes run out
// before the members do.
TEST_F(human_spawn_test, guard_nodes_of_the_location_skip_unusable_and_held_nodes) {
  object* location = place("object_dummy", {});
  ASSERT_NE(location, nullptr);
  struct node_case {
    vector3 offset;
    uint8_t guard_flags;
    bool held;
    bool usable;
  };
  const node_case cases[] = {
      {{4.0f, 0.0f, 0.0f}, 0, false, true},
      {{-4.0f, 0.0f, 0.0f}, GUARD_NODE_UNUSABLE, false, false},
      {{0.0f, 0.0f, 4.0f}, GUARD_NODE_DESTROYED, false, false},
      {{0.0f, 0.0f, -4.0f}, 0, true, false},
      {{4.0f, 0.0f, 4.0f}, GUARD_NODE_NEAR_GROUND, false, true},
  };
  // The holder stands about 28 m away, where it takes none of the spots near the nodes.
  const npc* holder = make_npc({20.0f, 0.0f, 20.0f});
  ASSERT_NE(holder, nullptr);
  for (const node_case& c : cases) {
    // The nodes are children of the location, and the request names that location as the place to
    // look for them.
    guard_node* g = guard_node_from_object(place("object_guard_node", c.offset, location->handle));
    ASSERT_NE(g, nullptr);
    g->guard_flags = c.guard_flags;
    if (c.held) {
      // A hold is a holder together with a running timer; the long time keeps it from lapsing
      // during the test.
      g->holder = holder->handle;
      timestamp_set(g->hold_timer, 60000);
    }
  }
  human_spawn_request r = request(3);
  r.location = location->handle;
  r.flags |= HUMAN_SPAWN_USE_GUARD;
  ASSERT_EQ(human_spawn_request_run(&r), 0);
  int on_nodes = 0;
  for (int i = 0; i < r.member_count; ++i) {
    for (const node_case& c : cases) {
      // The squared tolerance of 1e-6 is one millimetre. A member on none of the nodes matches no
      // case and isn't counted.
      if (vector3_distance_squared(placed(r, i), origin_ + c.offset) > 1e-6f) continue;
      EXPECT_TRUE(c.usable) << "member " << i << " on a node out of use";
      EXPECT_EQ(r.members[i].nav_cell[0], 0xffffffffu) << "a guard node gives no cell";
      ++on_nodes;
    }
  }
  EXPECT_EQ(on_nodes, 2) << "two usable nodes; the third member goes to the mesh search";
}

// The nodes stand 10, 9 and 5 m up. A character with the high flag may get either of the two top
// ones but never the one at 5 m, so the draw is random only within the leading group.
TEST_F(human_spawn_test, high_members_draw_only_among_the_leading_cover_nodes) {
  inventory_item_info rifle{};
  // The item lives on this test's stack while the type belongs to the shared table, so the pointer
  // must be cleared before the test returns.
  type_->inventory[0].item = &rifle;  // a type with inventory items carries the high flag
  object* location = place("object_dummy", {});
  ASSERT_NE(location, nullptr);
  for (float height : {10.0f, 9.0f, 5.0f}) {
    cover_node* c = cover_node_from_object(place("cover_node", {height - 7.0f, height, 0.0f}, location->handle));
    ASSERT_NE(c, nullptr);
    // Written again after creation, since the check below compares heights exactly.
    c->position = origin_ + vector3{height - 7.0f, height, 0.0f};
  }
  bool seen[2] = {};
  // Fixed seeds keep the outcome repeatable, and twelve of them give both leading nodes a chance
  // to be drawn.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    random_seed(seed);
    human_spawn_request r = request(1);
    r.location = location->handle;
    r.flags |= HUMAN_SPAWN_USE_COVER;
    ASSERT_EQ(human_spawn_request_run(&r), 0);
    const float height = placed(r, 0).y - origin_.y;
    EXPECT_TRUE(height == 10.0f || height == 9.0f) << "seed " << seed << " drew the node at " << height << " m";
    seen[height == 9.0f ? 1 : 0] = true;
    // Frees the node, so each seed chooses from the full set again.
    destroy(&r);
  }
  EXPECT_TRUE(seen[0] && seen[1]) << "both leading nodes are drawn";
  type_->inventory[0].item = nullptr;
}

// The flag comes before distance: the members take the flagged nodes at 8 and 10 m, then the
// unflagged one at 12 m. The fourth finds no node left, because the others are of another group,
// switched off or out of range.
TEST_F(human_spawn_test, action_nodes_of_the_group_take_members_first_flag_nearest_first) {
  action_node_types_clear();
  xml_node* ambient = xtbl_open_text(
      "<root><Table><ambient_action_types><name>sit</name></ambient_action_types>"
      "<ambient_action_types><name>lean</name></ambient_action_types></Table></root>");
  ASSERT_NE(ambient, nullptr);
  // The ambient types are loaded before the node types, whose records refer to them by name.
  ASSERT_EQ(ambient_action_types_load_from(ambient), 2);
  xtbl_close(ambient);
  ASSERT_EQ(node_types_load(node_type_record("bench", "allow_viz reusable", node_anim_state(1, 2),
                                             "<ambient_action_type>sit</ambient_action_type>") +
                            node_type_record("wall", "allow_viz reusable", node_anim_state(1, 2),
                                             "<ambient_action_type>lean</ambient_action_type>")),
            2);
  struct node_case {
    const char* type;
    vector3 offset;
    bool first;
    bool switched_off;
  };
  const node_case cases[] = {
      {"bench", {12.0f, 0.0f, 0.0f}, false, false},  // 0: the only one of the second list
      {"bench", {0.0f, 0.0f, 8.0f}, true, false},    // 1: the nearer first-flag node
      {"bench", {0.0f, 0.0f, -10.0f}, true, false},  // 2: the farther first-flag node
      {"wall", {3.0f, 0.0f, 0.0f}, true, false},     // 3: another group
      {"bench", {-5.0f, 0.0f, 0.0f}, true, true},    // 4: switched off
      {"bench", {0.0f, 0.0f, 35.0f}, true, false},   // 5: beyond 30 m
  };
  std::vector<action_node*> nodes;
  for (const node_case& c : cases) {
    action_node* n = action_node_from_object(place("object_action_node", c.offset, OBJECT_HANDLE_NONE, c.type));
    ASSERT_NE(n, nullptr);
    // Set after creation, so each node carries just the flag its case asks for.
    n->node_flags = c.first ? ACTION_NODE_HIGH_PRIORITY : 0;
    if (c.switched_off) n->disabled |= ACTION_NODE_BLOCKED;
    nodes.push_back(n);
  }
  human_spawn_request r = request(4);
  r.flags |= HUMAN_SPAWN_USE_ACTION_NODES;
  r.action_group = ambient_action_type_find("sit");
  ASSERT_EQ(human_spawn_request_run(&r), 0);
  // Indices into the cases in the order the members should take them.
  const int expected[3] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    vector3 entry;
    // Members are placed at the node's entry point, which need not be the node's own position.
    ASSERT_TRUE(action_node_get_entry_point(nodes[expected[i]], 0, &entry));
    EXPECT_LT(vector3_distance_squared(placed(r, i), entry), 1e-6f) << "member " << i;
  }
  // These nodes must stay empty although two of them, at 3 and 5 m, are nearer than all those
  // taken.
  for (int k : {3, 4, 5}) {
    EXPECT_GT(vector3_distance_squared(placed(r, 3), nodes[k]->position), 1e-6f) << "node " << k << " is not taken";
  }
  destroy(&r);
  action_node_types_clear();
}

// The population's groups as the game gives them to spawn nodes.
bool population_group(const char* name, character_spawn_group* out) {
  const spawn_group_human* g = spawn_group_human_find(name);
  if (!g) return false;
  // Hands over just the first member, so the group must not be empty. For the group "Posts" that
  // is the ally, not the guard, so a guard can't be matched by this field alone.
  out->character = g->members.items[0];
  out->checksum = g->name_checksum;
  return true;
}

// The nearer node, at 2 m, has a group with only the ally in it; the one at 6 m lists the guard
// second. The request for a guard must pass over the nearer node and search the whole list of the
// other.
TEST_F(human_spawn_test, npc_spawn_nodes_take_the_members_their_group_holds) {
  xml_node* table = xtbl_open_text(
      "<root><Table><spawn_group_human><name>Posts</name><human_list><human_type>ally</human_type>"
      "<human_type>guard</human_type></human_list></spawn_group_human>"
      "<spawn_group_human><name>Allies</name><human_list><human_type>ally</human_type></human_list>"
      "</spawn_group_human></Table></root>");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(spawn_group_human_read(table, -1), 2);
  xtbl_close(table);
  // Installed before the nodes are created, so that their group names can be resolved through the
  // table read above.
  population_spawn_hooks_get().character_group_find = population_group;
  struct node_case {
    const char* group;
    vector3 offset;
  };
  const node_case cases[] = {{"Allies", {2.0f, 0.0f, 0.0f}}, {"Posts", {-6.0f, 0.0f, 0.0f}}};
  for (const node_case& c : cases) {
    prop_block block;
    prop_block_set_transform(&block, pk_op, origin_ + c.offset, matrix33());
    prop_block_add_string(c.group, &block, pk_spawn_set);
    const object* o = object_create(w_, object_type_id("object_npc_spawn_node"), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    ASSERT_NE(o, nullptr) << thread_scratch_text();
  }
  human_spawn_request r = request(1);
  r.flags |= HUMAN_SPAWN_USE_NPC_NODES;
  EXPECT_EQ(human_spawn_request_run(&r), 0);
  ASSERT_NE(r.members[0].object, OBJECT_HANDLE_NONE);
  // Compared in the ground plane only, so a difference in height doesn't count.
  EXPECT_LT(vector3_distance_squared_xz(placed(r, 0), origin_ + cases[1].offset), 1e-6f)
      << "the nearer node's group does not hold the type";
  destroy(&r);
  // The hook and the groups are shared by the program and this fixture's TearDown doesn't clear
  // them.
  population_spawn_hooks_reset();
  spawn_groups_clear();
}

// The values fit 49 points, 7 by 7, at 1.5 m steps: index 0 is the centre, 13 lies two steps out
// in x and one in z, and 48 is the last, three steps out on both axes. Multiples of 1.5 are exact
// in a float, so equality is a fair check.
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
