// Bounding boxes, dummies and placed lights: the GPS target's point and its turned box, the
// barricade a dummy builds once with its two cover nodes, dummy types, and the lights' reading
// and their day and night switching through the scene.
#include <gtest/gtest.h>

#include <cmath>

#include "app/calendar.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "render/resources/light.h"
#include "render/resources/object_pool.h"
#include "tests/world/level_objects/barricade_mover.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/level_objects/placed_light.h"
#include "world/object_attach.h"
#include "world/object_classes.h"
#include "world/object_type_registry.h"

namespace {

// Shared ground for the box, dummy and light tests: a world with one zone, with barricade creation
// redirected to a counting test function. A failed assertion in SetUp skips the test body, but
// TearDown still runs.
class placed_objects_test : public world_test {
 protected:
  void SetUp() override {
    // The object classes are registered before the base sets the world up; make() below looks its
    // classes up by name.
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    zone_ = zone("terr_07_07");
    // This counter outlives a test, and the barricade test compares it with absolute numbers, so
    // it starts from zero here.
    g_barricade_movers = 0;
    level_placed_hooks_get().mover_create_from_chunk = barricade_test_mover;
  }
  // The world goes first, while the mover hook is still in place, and the hooks are put back to
  // their defaults last.
  void TearDown() override {
    world_test::TearDown();
    level_placed_hooks_reset();
  }

  // Creates the object in the fixture's zone and frees the block whether creation succeeded or
  // not. Everything the class reads must be in the block before the call, and the caller must not
  // use the block afterwards. A refused object comes back as null.
  object* make(const char* class_name, prop_block* block, object_handle parent = OBJECT_HANDLE_NONE) {
    object* o = object_create(w_, class_id(class_name), block, zone_, parent);
    prop_block_free(block);
    return o;
  }

  // The local box is 8 m along x and 2 m along y and z, centred on `at`. A null `kind` leaves the
  // type property out, which reads as BOUNDING_BOX_KIND_NONE.
  object_bounding_box* box(const vector3& at, const matrix33& orientation, const char* kind) {
    prop_block block;
    prop_block_make_transform(at, &block, orientation, nullptr);
    const float bb[6] = {-4.0f, -1.0f, -1.0f, 4.0f, 1.0f, 1.0f};
    prop_block_set_value(&block, pk_bb.hash, bb, sizeof bb);
    if (kind) prop_block_add_string(kind, &block, pk_bounding_box_type);
    return bounding_box_from_object(make("object_bounding_box", &block));
  }

  // A null name or a negative number leaves that property out of the block, so a case can give
  // either, both or neither. With a parent the dummy becomes its child, which is how a GPS target
  // finds its point.
  object_dummy* dummy(const vector3& at, const char* type_name, int32_t internal = -1,
                      object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    prop_block_make_transform(at, &block, matrix33(), nullptr);
    if (type_name) prop_block_add_string(type_name, &block, pk_dummy_type);
    if (internal >= 0) prop_block_set_value(&block, pk_dummy_type_internal.hash, &internal, 4);
    return dummy_from_object(make("object_dummy", &block, parent));
  }

  world_zone* zone_ = nullptr;
};

// A turn about the y axis that sets the right and forward rows and leaves the up row as
// constructed. For 45 degrees right is (0.71, 0, -0.71) and forward is (0.71, 0, 0.71).
matrix33 turned(float radians) {
  matrix33 m;
  m.right = {std::cos(radians), 0.0f, -std::sin(radians)};
  m.forward = {std::sin(radians), 0.0f, std::cos(radians)};
  return m;
}

TEST_F(placed_objects_test, a_gps_target_answers_its_dummy_and_holds_points_of_its_turned_box_only) {
  object_bounding_box* target = box({10.0f, 0.0f, 10.0f}, turned(0.7853982f), "gps target");
  object_bounding_box* plain = box({-50.0f, 0.0f, 10.0f}, matrix33(), nullptr);
  ASSERT_TRUE(target && plain) << message();
  EXPECT_EQ(target->kind, BOUNDING_BOX_KIND_GPS_TARGET);
  EXPECT_EQ(plain->kind, BOUNDING_BOX_KIND_NONE);
  vector3 point;
  EXPECT_FALSE(bounding_box_gps_point(target, &point));  // no dummy child yet
  // The dummy stands 1 m off the box centre on x and z, so an answer of 11 can come from the child
  // and not from the box, which is at 10.
  ASSERT_NE(dummy({11.0f, 0.0f, 11.0f}, "Rally", -1, target->handle), nullptr) << message();
  ASSERT_TRUE(bounding_box_gps_point(target, &point));
  EXPECT_FLOAT_EQ(point.x, 11.0f);
  EXPECT_FLOAT_EQ(point.z, 11.0f);
  ASSERT_NE(dummy({-50.0f, 0.0f, 10.0f}, "Rally", -1, plain->handle), nullptr);
  EXPECT_FALSE(bounding_box_gps_point(plain, &point));  // not a GPS target

  // The box 8 m long turned 45 degrees lies along (1, 0, -1): its axis-aligned box reaches
  // (12.4, 12.4), its own box does not.
  EXPECT_EQ(bounding_box_find_gps_target({12.0f, 0.0f, 8.0f}), target);
  // This point is (2.5, -2.5) from the centre, 3.54 m along the long axis and inside its 4 m half
  // length.
  EXPECT_EQ(bounding_box_find_gps_target({12.5f, 0.0f, 7.5f}), target);
  // The world box reaches 4 * 0.71 + 1 * 0.71 = 3.54 m from the centre, to 13.54 on x and z. The
  // corner is 3.39 m along the box's forward axis, whose half width is 1 m, so a lookup that
  // stopped at the world box would wrongly find it.
  const vector3 corner{12.4f, 0.0f, 12.4f};
  EXPECT_TRUE(corner.x < target->world_bounds.max.x && corner.z < target->world_bounds.max.z);
  EXPECT_EQ(bounding_box_find_gps_target(corner), nullptr);
  // The point is the exact centre of the plain box, so it is the kind that rules the box out, not
  // its extent.
  EXPECT_EQ(bounding_box_find_gps_target({-50.0f, 0.0f, 10.0f}), nullptr);

  // The local box is written back as it stands, the kind is not.
  prop_block saved;
  ASSERT_TRUE(target->serialize_prop_block(&saved, false));
  float bb[6] = {};
  EXPECT_TRUE(prop_block_get_value(pk_bb.hash, &saved, bb, sizeof bb));
  // -4 is the local corner as it was given; a world-space corner would be near 6.46.
  EXPECT_FLOAT_EQ(bb[0], -4.0f);
  EXPECT_EQ(prop_block_find(&saved, pk_bounding_box_type.hash), nullptr);
}

TEST_F(placed_objects_test, dummy_types_come_from_the_internal_number_or_the_name) {
  struct type_case {
    const char* name;
    int32_t internal;
    int32_t expected;  // -1: not created
  };
  // An unknown name alone refuses the dummy, yet the same name with number 5 is accepted, so the
  // number is enough by itself. The spelling "tech reponse pos" is the one the reader matches and
  // must stay as it is.
  const type_case cases[] = {
      {"Barricade", -1, DUMMY_BARRICADE},
      {"tech reponse pos", -1, DUMMY_TECH_RESPONSE_POS},
      {"Watchtower", -1, -1},
      {"Watchtower", 5, DUMMY_RALLY},
      {nullptr, -1, -1},
      {nullptr, 9, DUMMY_VRAIL_SPAWN},
  };
  for (const type_case& c : cases) {
    object_dummy* d = dummy({1.0f, 0.0f, 1.0f}, c.name, c.internal);
    if (c.expected < 0) {
      EXPECT_EQ(d, nullptr) << (c.name ? c.name : "no name");
      continue;
    }
    ASSERT_NE(d, nullptr) << message();
    EXPECT_EQ(d->dummy_type, c.expected) << (c.name ? c.name : "no name");
    prop_block saved;
    ASSERT_TRUE(d->serialize_prop_block(&saved, false));
    // Starts at -1, which no created case expects, so a number that was not saved cannot pass.
    // Dummies made from a name are saved with their number too.
    int32_t written = -1;
    EXPECT_TRUE(prop_block_get_value(pk_dummy_type_internal.hash, &saved, &written, 4));
    EXPECT_EQ(written, c.expected);
  }
}

TEST_F(placed_objects_test, a_barricade_dummy_builds_its_barricade_once_with_two_cover_nodes) {
  object_dummy* fence = dummy({0.0f, 0.0f, 0.0f}, "Reinforced_Fence");
  object_dummy* marker = dummy({0.0f, 0.0f, 0.0f}, "Rally");
  ASSERT_TRUE(fence && marker);
  // A dummy of another type has nothing to build, and that counts as success: both calls return
  // true and no mover is made.
  EXPECT_TRUE(dummy_spawn_barricade(fence));
  EXPECT_TRUE(dummy_spawn_barricade(marker));
  EXPECT_EQ(g_barricade_movers, 0);

  object_dummy* d = dummy({5.0f, 0.0f, 5.0f}, "Barricade");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(dummy_spawn_barricade(d)) << message();
  // The second call must also succeed, but without building again, so the counter stays at 1.
  ASSERT_TRUE(dummy_spawn_barricade(d)) << message();
  EXPECT_EQ(g_barricade_movers, 1);
  object* movers[4];
  int found = 0;
  // The result is false even though a mover is found; the number found comes back through `found`,
  // and 4 is the capacity of the array.
  EXPECT_FALSE(dummy_collect_movers(d, movers, 4, &found, nullptr, nullptr));
  ASSERT_EQ(found, 1);
  // Compared with the whole mask, so both 0x80 and 0x20 must be set; a test for non-zero would
  // accept either one.
  EXPECT_EQ(movers[0]->flags_a & 0xa0, 0xa0);
  int covers = 0;
  for (object* c = movers[0]->first_child; c; c = object_next_child(movers[0], c)) {
    cover_node* node = cover_node_from_object(c);
    ASSERT_NE(node, nullptr);
    ++covers;
    EXPECT_EQ(node->def_left, 70);
    EXPECT_EQ(node->off_right, 60);
    // In front the node faces the barricade; behind it looks the barricade's way.
    const bool in_front = node->position.z > 5.0f;
    EXPECT_NEAR(std::fabs(node->position.z - 5.0f), 1.83f, 0.01f);  // 2 m, then 0.17 m along its forward
    EXPECT_FLOAT_EQ(node->orientation.forward.z, in_front ? -1.0f : 1.0f);
  }
  EXPECT_EQ(covers, 2);
}

// ---- placed lights ----

class placed_light_test : public placed_objects_test {
 protected:
  void SetUp() override {
    placed_objects_test::SetUp();
    // The pool takes its memory from `memory_`, a fixture member that is destroyed after TearDown,
    // where the pool is reset.
    ASSERT_TRUE(rl_light_pool().init(&memory_)) << message();
    kept_hour_ = clock_hour;
  }
  // The world is torn down before the pool is reset, because the placed lights still in it point
  // to lights from that pool.
  void TearDown() override {
    clock_hour = kept_hour_;
    placed_objects_test::TearDown();
    rl_light_pool().reset();
  }
  // A light from a block that `fill` completes after its transform.
  template <typename F>
  obj_light* light(F&& fill) {
    prop_block block;
    prop_block_make_transform({3.0f, 4.0f, 3.0f}, &block, matrix33(), nullptr);
    fill(&block);
    return placed_light_from_object(make("obj_light", &block));
  }
  static void set_float(prop_block* b, const prop_key& key, float v) { prop_block_set_value(b, key.hash, &v, 4); }

  static_mempool memory_{1u << 20, "placed lights"};
  // Holds a valid hour from the start, since TearDown writes it back even if SetUp stopped before
  // saving the real one.
  uint8_t kept_hour_ = 12;
};

TEST_F(placed_light_test, reading_the_attenuation_type_and_clip_mesh) {
  struct light_case {
    const char* what;
    float start, range, end;  // a negative value is left out
    const char* clip;
    bool created;
    float expected_end;
    bool clip_mesh;
  };
  // A given end wins over start plus range: 2 + 8 would be 10, but the third case keeps 30. The
  // clip name "none" leaves the hash at 0, like no name at all.
  const light_case cases[] = {
      {"end above 100", 0.0f, -1.0f, 150.0f, nullptr, false, 0.0f, false},
      {"end from start and range", 2.0f, 8.0f, -1.0f, nullptr, true, 10.0f, false},
      {"end given", 2.0f, 8.0f, 30.0f, "none", true, 30.0f, false},
      {"named clip mesh", 1.0f, -1.0f, 12.0f, "door_frame", true, 12.0f, true},
  };
  for (const light_case& c : cases) {
    obj_light* l = light([&](prop_block* b) {
      // Zero is a real value and is written; just the negative ones are left out.
      if (c.start >= 0.0f) set_float(b, pk_atten_start, c.start);
      if (c.range >= 0.0f) set_float(b, pk_atten_range, c.range);
      if (c.end >= 0.0f) set_float(b, pk_atten_end, c.end);
      if (c.clip) prop_block_add_string(c.clip, b, pk_clip_mesh);
    });
    ASSERT_EQ(l != nullptr, c.created) << c.what << ": " << message();
    if (!l) continue;
    EXPECT_FLOAT_EQ(l->atten_end, c.expected_end) << c.what;
    EXPECT_EQ(l->clip_mesh_hash, c.clip_mesh ? name_crc("door_frame", 0) : 0u) << c.what;
    // No case gives light flags, and a light without them is shown by day and by night.
    EXPECT_EQ(l->light_flags, PLACED_LIGHT_DAYTIME | PLACED_LIGHT_NIGHTTIME) << c.what;
    ASSERT_NE(l->light, nullptr);
    EXPECT_FLOAT_EQ(l->light->far_range, c.expected_end) << c.what;
  }

  // A spot with an end of 2 bytes: the end counts as missing and comes from start and range. The
  // spot's box lies along its direction (down), half the end away.
  obj_light* spot = light([](prop_block* b) {
    prop_block_add_string("SPOT", b, pk_light_type);
    set_float(b, pk_atten_start, 1.0f);
    set_float(b, pk_atten_range, 7.0f);
    const uint16_t short_end = 50;
    prop_block_set_value(b, pk_atten_end.hash, &short_end, sizeof short_end);
    set_float(b, pk_hotspot_size, 20.0f);
    // The stored falloff is the sum of both sizes, 20 + 10 = 30 degrees, in radians. Saving takes
    // the hotspot off again, so 10 comes back, with a small tolerance for the conversions.
    set_float(b, pk_hotspot_falloff_size, 10.0f);
    // The unknown word is skipped without refusing the light. "Daytime" here and "daytime" in the
    // next test are both accepted.
    prop_block_add_string("Daytime bogus", b, pk_light_flags);
  });
  ASSERT_NE(spot, nullptr) << message();
  EXPECT_EQ(spot->light_type, PLACED_LIGHT_SPOT);
  EXPECT_FLOAT_EQ(spot->atten_end, 8.0f);
  EXPECT_EQ(spot->light_flags, PLACED_LIGHT_DAYTIME);
  EXPECT_NEAR(spot->falloff, 30.0f * 0.017453f, 1e-5f);
  EXPECT_FLOAT_EQ(spot->fvec.y, -1.0f);
  // The spot reaches 8 m down from the light, so its box runs from -8 to 0 with its middle at -4.
  EXPECT_FLOAT_EQ(spot->light_box_min.y, -8.0f);
  EXPECT_FLOAT_EQ(spot->light_box_max.y, 0.0f);
  EXPECT_EQ(spot->light->light_type, RL_LIGHT_SPOT);
  prop_block saved;
  ASSERT_TRUE(spot->serialize_prop_block(&saved, false));
  float falloff_size = 0.0f;
  ASSERT_TRUE(prop_block_get_value(pk_hotspot_falloff_size.hash, &saved, &falloff_size, 4));
  EXPECT_NEAR(falloff_size, 10.0f, 1e-3f);
}

TEST_F(placed_light_test, a_daytime_light_goes_out_at_six_in_the_evening_and_the_scene_hears_only_changes) {
  struct hour_case {
    int hour;
    bool daytime_only;  // shown with "daytime" alone
  };
  const hour_case hours[] = {{5, false}, {6, true}, {12, true}, {17, true}, {18, false}, {23, false}, {0, false}};
  for (const hour_case& h : hours) {
    // Day covers hours 6 to 17. Hour 18 is already night and hour 6 is no longer, which the table
    // checks on both sides.
    const bool night = h.hour >= 18 || h.hour < 6;
    EXPECT_EQ(placed_light_should_show(PLACED_LIGHT_DAYTIME, h.hour, night), h.daytime_only) << h.hour;
    EXPECT_TRUE(placed_light_should_show(PLACED_LIGHT_DAYTIME | PLACED_LIGHT_NIGHTTIME, h.hour, night)) << h.hour;
    EXPECT_EQ(placed_light_should_show(PLACED_LIGHT_NIGHTTIME, h.hour, night), !h.daytime_only) << h.hour;
  }

  obj_light* day = light([](prop_block* b) { prop_block_add_string("daytime", b, pk_light_flags); });
  obj_light* both = light([](prop_block*) {});
  ASSERT_TRUE(day && both && day->light && both->light);
  // Taken after both lights exist, so changes made while creating them do not count.
  const int before = placed_light_scene_changes();
  // The hours run over midnight and cross each switch once: the day light is out from 18 to 5 and
  // on again at 6. Sixteen updates may therefore cause just two scene changes, and the light with
  // both flags causes none.
  for (int hour : {12, 17, 18, 19, 23, 5, 6, 7}) {
    clock_hour = static_cast<uint8_t>(hour);
    placed_light_update(day);
    placed_light_update(both);
    EXPECT_EQ(day->hidden, hour >= 18 || hour < 6) << hour;
    EXPECT_FALSE(both->hidden) << hour;
  }
  EXPECT_EQ(placed_light_scene_changes() - before, 2);  // out at 18:00, on at 06:00
  object_destroy(day, w_, false);
  object_destroy(both, w_, false);
  // The render lights must be given back by object_destroy itself; no pending pass is run before
  // this check.
  EXPECT_EQ(rl_light_live_count(), 0);
}

}  // namespace
