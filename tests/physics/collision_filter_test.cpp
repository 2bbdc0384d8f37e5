/*
 * Asks the shared collision filter which layers, groups, objects and jointed bodies may touch, and
 * compares the answers with the matrix table, with fixed expectations or with the answer after a
 * change of state. Tests that rewrite layers by hand or run the group counter through its whole
 * range use a filter of their own, so the shared one keeps its matrix and count. The tests for
 * level mode and cast filtering change globals instead, and set them back before they end.
 */
#include "physics/collision_filter.h"

#include <set>
#include <string>

#include "app/match_state.h"
#include "platform/physics/kit_constraint.h"
#include "tests/physics/physics_fixture.h"

namespace {

// Turns a row's layer list into a set, with both ends of a range included. In "0,2-4" the first
// item has no dash, so first and last are both 0; the second adds 2, 3 and 4. Empty text skips the
// loop and gives an empty set, while an item without a number makes std::stoul throw.
std::set<uint32_t> listed(const char* text) {
  std::set<uint32_t> out;
  std::string s = text;
  size_t at = 0;
  while (at < s.size()) {
    size_t comma = s.find(',', at);
    std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t dash = item.find('-');
    uint32_t first = uint32_t(std::stoul(item.substr(0, dash)));
    uint32_t last = dash == std::string::npos ? first : uint32_t(std::stoul(item.substr(dash + 1)));
    for (uint32_t l = first; l <= last; ++l) out.insert(l);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

physkit_game_filter& filter() { return *physkit_game_filter_get(); }

}  // namespace

TEST_F(physics_test, the_built_matrix_says_what_every_table_row_says_and_is_symmetric) {
  for (uint32_t a = 0; a < 128; ++a) {
    for (uint32_t b = 0; b < 128; ++b) {
      EXPECT_EQ(filter().layers_collide(a, b), filter().layers_collide(b, a)) << a << " " << b;
    }
  }
  // Rows are read for layers 0 to 63, but b runs to 127, so each row is also held against the
  // layers above it.
  for (uint32_t a = 0; a < 64; ++a) {
    char kind = 0;
    const char* layers = nullptr;
    ASSERT_TRUE(collision_matrix_table_row(a, &kind, &layers));
    std::set<uint32_t> named = layers[0] ? listed(layers) : std::set<uint32_t>{};
    for (uint32_t b = 0; b < 128; ++b) {
      // A row of kind '=' names the layers it collides with, any other kind those it does not.
      // Given the list 2-3, layer 2 yields true under '=' and false otherwise; layer 5 yields the
      // reverse.
      bool want = kind == '=' ? named.count(b) != 0 : named.count(b) == 0;
      EXPECT_EQ(filter().layers_collide(a, b), want) << "layers " << a << " and " << b;
    }
  }
  for (uint32_t a = 64; a < 128; ++a) EXPECT_TRUE(filter().layers_collide(a, 100));
}

TEST_F(physics_test, groups_and_layers_decide_pairs_and_rays) {
  // Same non-zero group: never, though the layers would collide.
  EXPECT_TRUE(filter().layers_collide(44, 2));
  // The matrix allows 44 with 2, so it is the shared group 6 that refuses this pair. Groups 6 and
  // 7 differ, which hands the decision back to the matrix.
  EXPECT_FALSE(collision_pair_enabled(collision_filter_make(44, 6), collision_filter_make(2, 6)));
  EXPECT_FALSE(collision_pair_enabled(COLLISION_INFO_DESTRUCTION_44, COLLISION_INFO_DESTRUCTION_41));
  EXPECT_TRUE(collision_pair_enabled(collision_filter_make(44, 6), collision_filter_make(2, 7)));
  for (uint32_t layer = 0; layer < 128; ++layer) {
    SCOPED_TRACE(layer);
    // Group 0 never counts as a shared group, so the layer alone decides here.
    EXPECT_EQ(collision_pair_enabled(COLLISION_INFO_DEFAULT_BODY, collision_filter_make(layer, 0)),
              layer == 0 || layer == 56);
    kit_collidable c;
    c.filter_info = collision_filter_make(layer, 0);
    EXPECT_EQ(filter().ray_against_collidable(COLLISION_INFO_TERRAIN_HEIGHT_RAY, c), layer == 0 || layer == 2);
  }
  EXPECT_EQ(COLLISION_FILTER_PREDEFINED[0], COLLISION_INFO_ZONE);
  EXPECT_EQ(COLLISION_FILTER_PREDEFINED[22], collision_filter_make(22, 6));
  EXPECT_EQ(COLLISION_FILTER_PREDEFINED[55], COLLISION_INFO_GENERAL_MOVER_62);
}

TEST_F(physics_test, disable_and_copy_layer_keep_layer_zero) {
  physkit_game_filter f;
  f.build_game_matrix();
  f.disable_layer(22);
  EXPECT_TRUE(f.layers_collide(22, 0));
  EXPECT_FALSE(f.layers_collide(22, 56));
  // Layer 22 is the one that changes: it takes over the row of 27, which brings back layer 2 but
  // not 56.
  f.copy_layer(22, 27);
  EXPECT_TRUE(f.layers_collide(22, 2));
  EXPECT_FALSE(f.layers_collide(22, 56));
}

TEST_F(physics_test, a_multiplayer_level_keeps_layer_44_apart_from_6_7_and_16) {
  for (uint32_t other : {6u, 7u, 16u}) EXPECT_TRUE(filter().layers_collide(44, other));
  // The mode takes effect in physics_level_start, so it must be set before that call. The pairs
  // are then asked the other way round, to cover both halves of the matrix.
  g_multi_match.network_mode = 1;
  physics_level_start();
  for (uint32_t other : {6u, 7u, 16u}) EXPECT_FALSE(filter().layers_collide(other, 44));
  physics_level_end();
  for (uint32_t other : {6u, 7u, 16u}) EXPECT_TRUE(filter().layers_collide(44, other));
  g_multi_match.network_mode = 0;
  physics_level_start();
  EXPECT_TRUE(filter().layers_collide(44, 6));
  physics_level_end();
}

TEST_F(physics_test, the_group_counter_hands_out_11_to_65535_and_then_11_again) {
  physkit_game_filter f;
  // Mismatches are summed so that a counter that is off by one gives one failure, not 65,525 of
  // them (65535 - 11 + 1).
  uint32_t mismatches = 0;
  for (uint32_t expected = 11; expected <= 65535; ++expected) mismatches += f.new_group() != expected;
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(f.new_group(), 11u);  // the 65,526th call
  EXPECT_EQ(f.new_group(), 12u);
  // The world's filter counts the same way.
  uint32_t first = physkit_game_filter_new_group();
  // The shared counter may already have handed out groups, so its start is only bounded from
  // below.
  EXPECT_GE(first, COLLISION_FIRST_DYNAMIC_GROUP);
  EXPECT_EQ(physkit_game_filter_new_group(), first + 1);
}

TEST_F(physics_test, ignored_objects_exclusion_bits_and_the_cast_callback) {
  owner_object x;
  x.handle = 0x01ff0005;
  kit_object_id mine = ball({0, 0, 0}), theirs = ball({1, 0, 0});
  // The owner is stored as a pointer but the ignored object as a handle, so the match is made on
  // the owner's handle. One body ignoring the other is enough, whichever is asked first.
  kit_object_set_property(theirs, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&x)));
  kit_object_set_property(mine, PHYSICS_PROPERTY_IGNORE_OBJECT, x.handle);
  kit_collidable a = kit_object_collidable(mine), b = kit_object_collidable(theirs);
  a.filter_info = b.filter_info = COLLISION_INFO_ITEM;
  EXPECT_FALSE(filter().collidable_pair(a, b));
  EXPECT_FALSE(filter().collidable_pair(b, a));
  kit_object_set_property(mine, PHYSICS_PROPERTY_IGNORE_OBJECT, OBJECT_HANDLE_NONE);
  EXPECT_TRUE(filter().collidable_pair(a, b));

  // One common bit excludes a body: 0x2 & 0x6 is 0x2, so the ray passes it; 0x2 & 0x1 is 0, so it
  // can be hit.
  g_physics_cast_filter.exclusion_flags = 0x2;
  kit_object_set_property(theirs, PHYSICS_PROPERTY_RAY_EXCLUSION, 0x6);
  EXPECT_FALSE(filter().ray_against_collidable(COLLISION_INFO_ITEM, b));
  kit_object_set_property(theirs, PHYSICS_PROPERTY_RAY_EXCLUSION, 0x1);
  EXPECT_TRUE(filter().ray_against_collidable(COLLISION_INFO_ITEM, b));
  // Returning false vetoes the hit. The exclusion bits still have nothing in common, so the
  // refusal below comes from the callback.
  g_physics_cast_filter.callback = [](object* o, void* data) { return o != data; };
  g_physics_cast_filter.data = &x;
  EXPECT_FALSE(filter().ray_against_collidable(COLLISION_INFO_ITEM, b));
  EXPECT_TRUE(filter().ray_against_collidable(COLLISION_INFO_ITEM, a));  // no owner: no callback
  // This state is global and its data points to the local x, so it must not outlive the test.
  g_physics_cast_filter = physics_cast_filter_state{};
}

TEST_F(physics_test, a_filter_shape_collection_gives_each_child_its_info) {
  kit_shape* box = kit_shape_create_box({1, 1, 1}, 0.01f);
  kit_shape* single = physkit_filter_shape_collection_create(box, nullptr);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(kit_shape_child_count(single), 1);
  kit_shape* children[2] = {box, box};
  kit_shape* list = kit_shape_create_list(children, nullptr, 2);
  // Entries run parallel to the list's children. Both children are the same box, so only their
  // infos can make one enabled and the other not.
  collision_filter_info infos[2] = {COLLISION_INFO_ITEM, COLLISION_INFO_DEFAULT_BODY};
  kit_shape* collection = physkit_filter_shape_collection_create(list, infos);
  ASSERT_NE(collection, nullptr);
  EXPECT_TRUE(kit_shape_list_child_enabled(collection, 0));
  EXPECT_FALSE(kit_shape_list_child_enabled(collection, 1));  // the default body info
  collision_filter_info got[2] = {};
  EXPECT_EQ(physkit_filter_shape_collection_get_child_infos(collection, 0, 2, got), 2);
  EXPECT_EQ(got[1], COLLISION_INFO_DEFAULT_BODY);
  // One release for each create call; the box is released once although the list names it twice.
  for (kit_shape* s : {collection, list, single, box}) kit_shape_remove_reference(s);
}

TEST_F(physics_test, bodies_joined_by_a_constraint_never_collide) {
  kit_object_id a = ball({0, 200, 0}), b = ball({1, 200, 0});
  physics_entity_add(a, true, false);
  physics_entity_add(b, true, false);
  kit_filter* world_filter = kit_world_filter(physics_world_get());
  kit_collidable ca = kit_object_collidable(a), cb = kit_object_collidable(b);
  EXPECT_TRUE(world_filter->collidable_pair(ca, cb));
  kit_constraint_info info;
  info.pivot = {0.5f, 200, 0};
  kit_constraint_id joint = kit_constraint_create(physics_world_get(), a, b, info);
  ASSERT_NE(joint, KIT_NO_CONSTRAINT) << kit_last_error();
  // The collidables were taken before the joint existed, so the filter has to find the constraint
  // when it is asked.
  EXPECT_FALSE(world_filter->collidable_pair(cb, ca));
  EXPECT_TRUE(kit_constraint_remove(physics_world_get(), joint));
  EXPECT_TRUE(world_filter->collidable_pair(ca, cb));
  // A world box one metre inside the broad phase.
  vector3 min, max;
  physics_world_get_extents(&min, &max);
  EXPECT_FLOAT_EQ(max.x - game_world_box().max.x, 1.0f);
  EXPECT_FLOAT_EQ(game_world_box().min.y - min.y, 1.0f);
}
