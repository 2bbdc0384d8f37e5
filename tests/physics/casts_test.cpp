/*
 * Rays, swept spheres and swept boxes are cast through small scenes, and the tests compare the
 * sorted hits with positions worked out from the boxes' sizes. A request carries the segment, hit
 * mode, radius, exclusion flags and callback; a cast refills the caller's hit list and leaves it
 * empty when it is refused. Scenes stand at separate places in the world. Box sizes are half
 * extents, so a box at height 10 with size 1 has its top at 11. Building pieces come from a
 * collection source whose keys must come back as the hits' shape keys.
 */
#include "physics/casts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/query_fixture.h"

namespace {

// Pieces of a building as one collection: each child a box at its own offset, keyed by piece.
class piece_source : public kit_collection_source {
 public:
  // Child i is a cube of side 1 centred 2 x i above the building's origin, which leaves a gap of 1
  // between neighbours. The key array is kept by pointer and must outlive the source; count may be
  // at most 4, the size of shapes_.
  explicit piece_source(const uint32_t* keys, int count) : keys_(keys), count_(count) {
    for (int i = 0; i < count; ++i) {
      kit_shape* box = kit_shape_create_box({0.5f, 0.5f, 0.5f}, 0.0f);
      shapes_[i] = kit_shape_create_translate(box, {0.0f, float(i) * 2.0f, 0.0f});
      // The translated shape holds its own reference to the box, so the creator's one is dropped
      // here; otherwise the box would leak.
      kit_shape_remove_reference(box);
    }
  }
  ~piece_source() override {
    for (int i = 0; i < count_; ++i) kit_shape_remove_reference(shapes_[i]);
  }
  uint32_t first_key() override { return count_ ? keys_[0] : KIT_KEY_NONE; }
  // The walk follows the array's order. The last key and an unknown key both end it.
  uint32_t next_key(uint32_t key) override {
    for (int i = 0; i + 1 < count_; ++i)
      if (keys_[i] == key) return keys_[i + 1];
    return KIT_KEY_NONE;
  }
  // Hands out the stored pointer without adding a reference; the source keeps its own until it is
  // destroyed.
  kit_shape* child_shape(uint32_t key) override {
    for (int i = 0; i < count_; ++i)
      if (keys_[i] == key) return shapes_[i];
    return nullptr;
  }

 private:
  const uint32_t* keys_;
  int count_;
  kit_shape* shapes_[4] = {};
};

// True keeps the body, false drops it. The object to refuse travels in the request's filter_data.
bool refuse_object(object* obj, void* data) { return obj != data; }

TEST_F(query_test, exclusion_flags_pass_bodies_for_rays_but_not_for_linear_casts) {
  kit_object_id crate = box({100, 10, 100}, {1, 1, 1});
  // The body's mask 0x6 shares a bit with the request's 0x2, so the ray passes it. It shares none
  // with 0x1, so the last ray hits.
  kit_object_set_property(crate, PHYSICS_PROPERTY_RAY_EXCLUSION, 0x6);
  physics_ray_request r = ray({100, 20, 100}, {100, 0, 100});
  r.exclude_flags = 0x2;
  physics_hit_list hits;
  EXPECT_FALSE(physics_ray_cast(&r, &hits));
  EXPECT_EQ(hits.count(), 0);
  // The flags are still 0x2 here, and the sweep hits all the same. The contact lies on the crate's
  // top at 11, while ray_point is the sphere's centre, one radius higher at 11.25.
  r.radius = 0.25f;
  ASSERT_TRUE(physics_linear_cast(&r, &hits));
  EXPECT_NEAR(hits[0].position.y, 11.0f, 0.05f);
  EXPECT_NEAR(hits[0].ray_point.y, 11.25f, 0.05f);
  r.exclude_flags = 0x1;
  EXPECT_TRUE(physics_ray_cast(&r, &hits));
  EXPECT_EQ(g_physics_cast_filter.exclusion_flags, 0u);  // cleared after the cast
}

TEST_F(query_test, a_refusing_callback_drops_only_that_objects_bodies) {
  owner_object* refused = owner(0x01020001);
  owner_object* kept = owner(0x01020002);
  box({100, 16, 100}, {1, 0.5f, 1}, refused);
  box({100, 13, 100}, {1, 0.5f, 1}, refused);
  box({100, 10, 100}, {1, 0.5f, 1}, kept);
  // This body has no owner, so its hit names neither object nor body, and its materials come from
  // the two properties set on it.
  kit_object_id world_piece = box({100, 7, 100}, {1, 0.5f, 1});
  kit_object_set_property(world_piece, BODY_PROPERTY_HIT_MATERIAL, 7);
  kit_object_set_property(world_piece, BODY_PROPERTY_HIT_MATERIAL_2, 9);
  physics_ray_request r = ray({100, 20, 100}, {100, 0, 100}, PHYSICS_HIT_ALL);
  r.filter_callback = refuse_object;
  r.filter_data = refused;
  physics_hit_list hits;
  ASSERT_TRUE(physics_ray_cast(&r, &hits));
  // Two of four boxes are left: both bodies of the refused owner are gone, though they lie nearest
  // to the ray's start.
  ASSERT_EQ(hits.count(), 2);
  EXPECT_EQ(hits[0].object, kept->handle);
  EXPECT_NE(hits[0].body, BODY_NONE);
  EXPECT_EQ(hits[1].object, OBJECT_HANDLE_NONE);
  EXPECT_EQ(hits[1].body, BODY_NONE);
  EXPECT_EQ(hits[1].material_id_a, 7);
  EXPECT_EQ(hits[1].material_id_b, 9);
  EXPECT_LT(hits[0].fraction, hits[1].fraction);

  // Without the callback all four, nearest first.
  r.filter_callback = nullptr;
  // The same list is used again and ends with four hits, not six: a cast replaces the old
  // contents.
  ASSERT_TRUE(physics_ray_cast(&r, &hits));
  ASSERT_EQ(hits.count(), 4);
  for (int i = 1; i < 4; ++i) EXPECT_LT(hits[i - 1].fraction, hits[i].fraction);
  EXPECT_EQ(hits[0].object, refused->handle);
  EXPECT_NEAR(hits[0].ray_point.y, 16.5f, 0.01f);
  EXPECT_FLOAT_EQ(hits[0].position.y, hits[0].ray_point.y);

  // Closest only: the nearest; a mode other than 0 or 1 casts nothing.
  r.hit_mode = PHYSICS_HIT_CLOSEST;
  ASSERT_TRUE(physics_ray_cast(&r, &hits));
  ASSERT_EQ(hits.count(), 1);
  // The top box ends at 16.5, which is 3.5 along a segment of 20.
  EXPECT_NEAR(hits[0].fraction, 3.5f / 20.0f, 1e-3f);
  r.hit_mode = 2;
  EXPECT_FALSE(physics_ray_cast(&r, &hits));
  EXPECT_EQ(hits.count(), 0);
}

// Hits are sorted by fraction, and a new one goes behind those equal to it. Keys 1 and 4 share
// 0.25 and keys 0 and 2 share 0.5, which gives 1, 4, 0, 2, 3.
TEST(physics_hit_insert, equal_fractions_keep_their_arrival_order) {
  physics_hit_list hits;
  const vector3 from{0, 10, 0}, to{0, 0, 0}, up{0, 1, 0};
  const float fractions[] = {0.5f, 0.25f, 0.5f, 0.75f, 0.25f};
  for (int i = 0; i < 5; ++i)
    physics_hit_insert(up, fractions[i], nullptr, KIT_NO_OBJECT, uint32_t(i), from, to, &hits);
  const uint32_t expected[] = {1, 4, 0, 2, 3};
  ASSERT_EQ(hits.count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(hits[i].shape_key, expected[i]) << i;
  // The point is interpolated along the segment: 10 - 0.25 x 10 = 7.5.
  EXPECT_FLOAT_EQ(hits[0].ray_point.y, 7.5f);
  EXPECT_EQ(hits[0].object, OBJECT_HANDLE_NONE);
}

// An extra value other than -1 wins over the keys. Otherwise the answer is the last key before the
// first empty slot: {4, 9, 2} gives 2. With all eight slots filled there is no empty slot to stop
// at, and the first key is given.
TEST(physics_hit_shape_key, names_the_innermost_key_or_the_extra_information) {
  struct row {
    int32_t extra;
    uint32_t keys[8];
    uint32_t expected;
  };
  constexpr uint32_t N = KIT_KEY_NONE;
  const row rows[] = {
      {-1, {N, N, N, N, N, N, N, N}, N}, {-1, {4, N, N, N, N, N, N, N}, 4}, {-1, {4, 9, 2, N, N, N, N, N}, 2},
      {-1, {1, 2, 3, 4, 5, 6, 7, 8}, 1}, {-1, {1, 2, 3, 4, 5, 6, 7, N}, 7}, {33, {4, 9, N, N, N, N, N, N}, 33},
  };
  for (const row& r : rows) EXPECT_EQ(physics_hit_shape_key(r.extra, r.keys), r.expected);
}

TEST_F(query_test, segments_outside_the_world_box_are_clamped_and_fractions_follow_them) {
  box({4000, 10, 100}, {0.5f, 1, 1});
  physics_ray_request r = ray({3900, 10, 100}, {10000, 10, 100});
  physics_hit_list hits;
  ASSERT_TRUE(physics_ray_cast(&r, &hits));
  // Fractions are measured on the clamped segment, so a caller must not apply them to the end it
  // asked for. Against 10000 the same hit would be 99.5 / 6100.
  const float clamped_end = game_world_box().max.x;
  EXPECT_NEAR(hits[0].fraction, (3999.5f - 3900.0f) / (clamped_end - 3900.0f), 1e-4f);
  EXPECT_NEAR(hits[0].ray_point.x, 3999.5f, 0.01f);
  EXPECT_NEAR(hits[0].ray_point.y, 10.0f, 1e-4f);
}

TEST_F(query_test, a_hit_on_a_building_piece_names_the_piece) {
  const uint32_t pieces[] = {100, 101, 102};
  // The fixture takes the source over, because the shapes built on it go on asking it for
  // children.
  piece_source* source = keep(std::make_unique<piece_source>(pieces, 3));
  kit_shape* collection = kit_shape_create_collection(source);
  kit_shape* building = kit_shape_create_bv_tree(collection);
  // The tree holds the collection from here on. The reference is dropped before the assertion, so
  // a failure there does not leak it.
  kit_shape_remove_reference(collection);
  ASSERT_NE(building, nullptr) << kit_last_error();
  fixed(building, {200, 10, 200});
  // Height 12 is the building's 10 plus the offset 2 of the second piece, whose key is 101.
  physics_ray_request r = ray({190, 12, 200}, {210, 12, 200});
  physics_hit_list hits;
  ASSERT_TRUE(physics_ray_cast(&r, &hits));
  EXPECT_EQ(hits[0].shape_key, 101u);
}

// A building that answers each piece's own material for the piece it is given.
class piece_materials_owner : public owner_object {
 public:
  // A bad piece number answers 0xff, which no expected material equals, so a cast that loses the
  // piece on its way to the owner shows up at once.
  uint8_t get_hit_material(uint32_t, int piece, body_handle) override { return valid(piece) ? 10 + piece : 0xff; }
  uint8_t get_hit_material_2(uint32_t, int piece, body_handle) override { return valid(piece) ? 20 + piece : 0xff; }
  static bool valid(int piece) { return piece >= 0 && piece < 3; }
};

TEST_F(query_test, a_hit_on_a_building_piece_takes_that_pieces_materials) {
  // Keys equal to the piece numbers let the loop compare shape_key with the piece directly.
  const uint32_t pieces[] = {0, 1, 2};
  piece_source* source = keep(std::make_unique<piece_source>(pieces, 3));
  kit_shape* collection = kit_shape_create_collection(source);
  kit_shape* shape = kit_shape_create_bv_tree(collection);
  kit_shape_remove_reference(collection);
  ASSERT_NE(shape, nullptr) << kit_last_error();
  piece_materials_owner building;
  building.handle = 0x01020003;
  fixed(shape, {200, 10, 200}, &building);
  for (uint32_t piece = 0; piece < 3; ++piece) {
    const float y = 10.0f + 2.0f * float(piece);
    physics_ray_request r = ray({190, y, 200}, {210, y, 200});
    physics_hit_list hits;
    ASSERT_TRUE(physics_ray_cast(&r, &hits));
    ASSERT_EQ(hits.count(), 1) << piece;
    EXPECT_EQ(hits[0].object, building.handle);
    EXPECT_EQ(hits[0].shape_key, piece);
    EXPECT_EQ(hits[0].material_id_a, 10 + piece) << "piece " << piece;
    EXPECT_EQ(hits[0].material_id_b, 20 + piece) << "piece " << piece;
  }
}

TEST_F(query_test, segments_or_radii_that_are_not_finite_cast_nothing) {
  box({400, 10, 400}, {1, 1, 1});
  const float nan = std::nanf("");
  physics_hit_list hits;
  physics_ray_request good = ray({400, 20, 400}, {400, 0, 400});
  // The valid request must hit first. That shows the box is there, and it leaves a hit in the list
  // which the refused cast then has to remove.
  ASSERT_TRUE(physics_ray_cast(&good, &hits));
  physics_ray_request r = ray({400, 20, nan}, {400, 0, 400});
  EXPECT_FALSE(physics_ray_cast(&r, &hits));
  EXPECT_EQ(hits.count(), 0);
  r = ray({400, 20, 400}, {400, -INFINITY, 400});
  EXPECT_FALSE(physics_linear_cast(&r, &hits));
  // Restores nothing but the radius as the fault: the segment of this request has just been shown
  // to hit.
  good.radius = -1.0f;
  EXPECT_FALSE(physics_linear_cast(&good, &hits));
  good.radius = nan;
  EXPECT_FALSE(physics_linear_cast(&good, &hits));
  EXPECT_EQ(g_physics_cast_filter.callback, nullptr);
}

// True means that something blocks the segment. The second one runs beside the box, 9 m from its
// face.
TEST_F(query_test, the_line_of_sight_test_sees_only_what_lies_between) {
  box({300, 10, 300}, {1, 1, 1});
  EXPECT_TRUE(physics_ray_test({300, 0, 300}, {300, 20, 300}));
  EXPECT_FALSE(physics_ray_test({310, 0, 300}, {310, 20, 300}));
}

// A sphere swept from a start that already overlaps a shape reports that shape at the start (the
// movement probes refuse a step whose sweep begins inside a crate), for both hit modes, whether
// the centre lies inside the box or only the sphere's skin reaches into it; a sphere that starts
// just clear of the box and moves away reports nothing.
TEST_F(query_test, a_sphere_sweep_that_starts_overlapping_a_shape_reports_it_at_the_start) {
  // The box spans 499 to 501 in z. With radius 0.3, a centre at 501.2 reaches in to 500.9, while
  // one at 501.4 stops at 501.1.
  box({500, 10, 500}, {1, 1, 1});
  struct row {
    vector3 from, to;
    bool hit;
    const char* what;
  };
  const row rows[] = {
      {{500, 10, 500}, {500, 10, 510}, true, "the centre inside the box, moving out"},
      {{500, 10, 501.2f}, {500, 10, 510}, true, "only the skin inside, moving away"},
      {{500, 10, 499.5f}, {500, 10, 501.5f}, true, "inside all the way"},
      {{500, 10, 501.4f}, {500, 10, 510}, false, "clear of the box by 0.1, moving away"},
  };
  for (int mode : {PHYSICS_HIT_CLOSEST, PHYSICS_HIT_ALL}) {
    for (const row& r : rows) {
      physics_ray_request request = ray(r.from, r.to, mode);
      request.radius = 0.3f;
      physics_hit_list hits;
      EXPECT_EQ(physics_linear_cast(&request, &hits), r.hit) << r.what << ", mode " << mode;
      // Ends the case when no hit is due, and also keeps hits[0] from being read from an empty
      // list after a failed expectation.
      if (!r.hit || hits.count() == 0) continue;
      EXPECT_NEAR(hits[0].fraction, 0.0f, 1e-3f) << r.what << ", mode " << mode;
      EXPECT_NEAR(hits[0].ray_point.z, r.from.z, 1e-2f) << r.what << ", mode " << mode;
    }
  }
}

// The highest static surface under a swept box: the tallest fixed block the box comes down on
// counts, a dynamic body in its way and a tower below the sweep's end do not; a sweep that meets
// nothing answers above 1000. Sideways, the box meets a block's face no higher than its top.
TEST_F(query_test, a_swept_box_finds_the_highest_fixed_surface_on_its_way) {
  box({600, 0, 600}, {30, 1, 30});  // the ground, top at 1
  box({600, 2, 610}, {2, 3, 2});    // a block, top at 5
  box({600, 20, 640}, {2, 10, 2});  // a tower, top at 30
  kit_body_info crate;
  crate.shape = kit_shape_create_box({1, 1, 1}, 0.0f);
  crate.position = {600, 8, 620};  // in the way, top at 9, but it moves
  crate.motion_type = KIT_MOTION_DYNAMIC;
  crate.filter_info = TEST_BODY_INFO;
  const kit_object_id moving = kit_body_create(crate);
  // The body keeps the shape alive; this drops the creator's reference.
  kit_shape_remove_reference(crate.shape);
  ASSERT_NE(moving, KIT_NO_OBJECT) << kit_last_error();
  ASSERT_TRUE(kit_world_add_body(physics_world_get(), moving, false));
  // Half extents, so the box's foot is 6 below its centre. A sweep down to height 0 would carry
  // the foot to -6, through the ground, while one that ends at 45 stops with the foot at 39, above
  // the tower's 30.
  const vector3 half{2.5f, 6.0f, 2.5f};
  struct row {
    vector3 from, to;
    float highest;
    const char* what;
  };
  const row rows[] = {
      {{600, 20, 610}, {600, 0, 610}, 5.0f, "down onto the block"},
      {{580, 20, 580}, {580, 0, 580}, 1.0f, "down onto the ground"},
      {{600, 20, 620}, {600, 0, 620}, 1.0f, "down past a crate that moves"},
      {{600, 60, 640}, {600, 45, 640}, PHYSICS_NO_SURFACE, "ending above the tower"},
      {{700, 60, 700}, {720, 60, 700}, PHYSICS_NO_SURFACE, "high above nothing"},
  };
  for (const row& r : rows)
    EXPECT_NEAR(physics_box_cast_highest(half, matrix33{}, r.from, r.to, TEST_RAY_INFO), r.highest, 0.05f) << r.what;
  // The foot runs at 9 - 6 = 3 and the front meets the block's near face at z 608. Contact may be
  // reported anywhere on the shared stretch from 3 to 5, hence a range and not one value.
  const float side = physics_box_cast_highest(half, matrix33{}, {600, 9, 600}, {600, 9, 615}, TEST_RAY_INFO);
  EXPECT_GE(side, 3.0f) << "at or above the box's foot";
  EXPECT_LE(side, 5.05f) << "no higher than the block's top";
  EXPECT_EQ(physics_box_cast_highest({0, 1, 1}, matrix33{}, {600, 20, 610}, {600, 0, 610}, TEST_RAY_INFO),
            PHYSICS_NO_SURFACE)
      << "a flat box casts nothing";
  // This body was made without the fixture's helpers, so the test takes it out of the world and
  // drops its reference itself.
  kit_world_remove_body(physics_world_get(), moving);
  kit_object_remove_reference(moving);
}

}  // namespace
