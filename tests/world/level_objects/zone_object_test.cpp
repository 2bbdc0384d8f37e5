// The terrain zone object: its pool and settings, the floor-phantom table, surface materials and
// the hits it ignores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/level/level_services.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/zone_object.h"
#include "world/object_classes.h"
#include "world/object_names.h"
#include "world/prop_keys.h"

namespace {

// Fixture that builds zones by way of the object system. The hook table and the floor-phantom
// table outlive a single case, so both are reset before and after each one; a hook left installed
// would otherwise run in the next case.
class zone_object_test : public world_test {
 protected:
  void SetUp() override {
    // Classes are registered before the world is set up, and ASSERT_TRUE leaves SetUp at once on
    // failure, so zone_ stays null in that case.
    ASSERT_TRUE(world_classes_register()) << message();
    world_test::SetUp();
    zone_object_hooks_reset();
    zone_floor_phantoms_release();
    zone_ = zone("terr_07_07");
  }
  void TearDown() override {
    zone_floor_phantoms_release();
    zone_object_hooks_reset();
    world_test::TearDown();
  }
  // Writes the position and terrain name into `extra` when it is given, otherwise into a local
  // block, and creates the object from that block. The caller's block is changed by the call. A
  // null return means the creation was refused, which the pool test relies on.
  obj_zone* make(const char* terrain, const vector3& at, prop_block* extra = nullptr) {
    prop_block own;
    prop_block* block = extra ? extra : &own;
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string(terrain, block, pk_terrain_file_name);
    return zone_object_cast(object_create(w_, class_id("obj_zone"), block, zone_, OBJECT_HANDLE_NONE));
  }
  world_zone* zone_ = nullptr;
};

TEST_F(zone_object_test, the_pool_of_nine_refuses_a_tenth_and_reads_the_zone_settings_with_their_defaults) {
  prop_block block;
  level_object_write_float(&block, pk_wind_min_speed, 20.0f);
  level_object_write_float(&block, pk_wind_max_speed, 40.0f);
  level_object_write_string(&block, pk_spawn_resource, "gangs");
  level_object_write_string(&block, pk_ambient_spawn, "harbour");
  obj_zone* set = make("a.cterrain_pc", {256, 0, 256}, &block);
  ASSERT_NE(set, nullptr) << message();
  EXPECT_EQ(set->wind_min_speed, 20.0f);
  EXPECT_EQ(set->wind_max_speed, 40.0f);
  EXPECT_STREQ(set->spawn_resource, "gangs");
  EXPECT_STREQ(set->ambient_spawn, "harbour");
  EXPECT_STREQ(set->terrain_file_name, "a.cterrain_pc");
  EXPECT_EQ(set->get_save_kind(), SAVE_KIND_NONE);

  std::vector<obj_zone*> made{set};
  // Starts at 1 because `set` already holds one of the pool's places. These zones get only a
  // position and a terrain name, so the other settings must come out as defaults.
  for (int i = 1; i < ZONE_OBJECT_CAPACITY; ++i) {
    obj_zone* z = make("b.cterrain_pc", {256, 0, 256});
    ASSERT_NE(z, nullptr) << i << message();
    EXPECT_EQ(z->wind_min_speed, ZONE_WIND_MIN_DEFAULT);
    EXPECT_EQ(z->wind_max_speed, ZONE_WIND_MAX_DEFAULT);
    EXPECT_STREQ(z->spawn_resource, "default");
    EXPECT_STREQ(z->ambient_spawn, "");
    made.push_back(z);
  }
  EXPECT_EQ(zone_objects_used(), ZONE_OBJECT_CAPACITY);
  EXPECT_EQ(make("c.cterrain_pc", {256, 0, 256}), nullptr) << "the pool is full";
  for (obj_zone* z : made) EXPECT_FALSE(z->is_being_destroyed()) << "nothing is evicted";
}

TEST_F(zone_object_test, a_zone_whose_terrain_is_not_loaded_gets_no_bodies_meshes_or_phantom) {
  obj_zone* z = make("nowhere.cterrain_pc", {256, 0, 256});
  ASSERT_NE(z, nullptr) << message();
  // make() succeeded although the terrain is missing; calling the steps directly shows that they
  // do report the failure.
  EXPECT_FALSE(obj_zone_terrain_set_up(z));
  EXPECT_FALSE(obj_zone_check_set_up(z)) << "the world's zone update hears why";
  EXPECT_STREQ(thread_scratch_text(), "zone object: terrain \"nowhere.cterrain_pc\" is not loaded");
  EXPECT_FALSE(z->terrain_attached);
  EXPECT_EQ(z->ground_body, BODY_NONE);
  EXPECT_EQ(z->collision_body, BODY_NONE);
  EXPECT_EQ(z->nav.meshes[NAV_MESH_FOOT], nullptr);
  EXPECT_EQ(z->nav.meshes[NAV_MESH_VEHICLE], nullptr);
  EXPECT_EQ(z->floor_phantom_slot, -1);
  EXPECT_FALSE(zone_at_position_active({256, 0, 256}));
}

// The read runs the terrain steps once, on the object it made, and succeeds without a terrain; the
// object takes the terrain file name as its name, cut to the name table's 46 characters.
TEST_F(zone_object_test, the_read_names_the_zone_after_its_terrain_and_runs_the_terrain_steps_once) {
  // The hook lambda captures nothing, so what it records has to be static. Statics keep their
  // values when the test is repeated in one process, hence the reset of `calls` below.
  static int calls = 0;
  static object* seen = nullptr;
  calls = 0;
  zone_object_hooks_get().terrain_set_up = [](object* z) {
    ++calls;
    seen = z;
    msg_set("zone object: terrain not loaded");
    return false;
  };
  const char* long_name = "a_zone_terrain_named_longer_than_names_go.cterrain_pc";
  obj_zone* z = make(long_name, {256, 0, 256});
  ASSERT_NE(z, nullptr) << message();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, z);
  // The name has 53 characters, so the cut at 46 falls inside the extension and leaves it ending
  // in ".cter".
  EXPECT_EQ(std::string(object_get_name(z)), std::string(long_name, OBJECT_NAME_MAX));
  obj_zone* short_named = make("demo_08_08.cterrain_pc", {256, 0, 256});
  ASSERT_NE(short_named, nullptr) << message();
  EXPECT_STREQ(object_get_name(short_named), "demo_08_08.cterrain_pc");
  EXPECT_EQ(calls, 2);
}

// Records how often each phantom hook ran and the box passed to the latest create or move; earlier
// boxes are overwritten.
struct phantom_log {
  int created = 0, moved = 0, released = 0;
  vector3 min, max;
};
phantom_log g_phantoms;

TEST_F(zone_object_test, floor_phantoms_take_the_nine_entries_and_a_tenth_zone_gets_none) {
  g_phantoms = {};
  zone_object_hooks& hooks = zone_object_hooks_get();
  hooks.floor_phantom_create = [](const vector3& min, const vector3& max) -> uint64_t {
    g_phantoms.min = min;
    g_phantoms.max = max;
    // Handles are the running count, so the first is 1 and none is 0.
    return static_cast<uint64_t>(++g_phantoms.created);
  };
  hooks.floor_phantom_move = [](uint64_t, const vector3& min, const vector3& max) {
    g_phantoms.min = min;
    g_phantoms.max = max;
    ++g_phantoms.moved;
  };
  hooks.floor_phantom_release = [](uint64_t) { ++g_phantoms.released; };
  hooks.world_box = [](vector3* min, vector3* max) {
    *min = {-4000, -200, -4000};
    *max = {4000, 800, 4000};
  };

  // These zones are plain locals, not pool objects, because the phantom functions need only a
  // zone's fields. One more is made than the table has entries.
  obj_zone zones[ZONE_FLOOR_PHANTOMS + 1];
  for (int i = 0; i < ZONE_FLOOR_PHANTOMS; ++i) {
    zones[i].position = {256.0f + 512.0f * float(i), 0, 256};
    EXPECT_EQ(zone_create_floor_phantom(&zones[i], -30.0f, false), i);
  }
  // The log holds the last box only, so this is the ninth zone, centred at x = 256 + 512 * 8 =
  // 4352.
  EXPECT_EQ(g_phantoms.min.x, 256.0f + 512.0f * 8 - ZONE_HALF_SIZE);
  EXPECT_EQ(g_phantoms.max.z, 256.0f + ZONE_HALF_SIZE);
  EXPECT_EQ(g_phantoms.min.y, -199.0f) << "1 m above the world's bottom";
  EXPECT_EQ(g_phantoms.max.y, -40.0f) << "10 m below the terrain's lowest point";
  EXPECT_EQ(zone_create_floor_phantom(&zones[9], -30.0f, false), -1);
  EXPECT_EQ(zones[9].floor_phantom_slot, -1);
  EXPECT_EQ(g_phantoms.created, 9);

  // Freeing gives up the entry but keeps its phantom: the next create moves it, and the release
  // count at the end is 9, not 10.
  zone_floor_phantom_free(&zones[4]);
  EXPECT_EQ(zones[4].floor_phantom_slot, -1);
  // Passing true replaces the zone's own square with the whole world box: -4000 + 1 = -3999 and
  // 4000 - 1 = 3999.
  EXPECT_EQ(zone_create_floor_phantom(&zones[9], -30.0f, true), 4) << "the freed entry is taken again";
  EXPECT_EQ(g_phantoms.moved, 1) << "its phantom is moved, not made again";
  EXPECT_EQ(g_phantoms.min.x, -3999.0f) << "the whole world shrunk by 1 m";
  EXPECT_EQ(g_phantoms.max.z, 3999.0f);

  zone_floor_phantoms_release();
  EXPECT_EQ(g_phantoms.released, 9);
  EXPECT_EQ(zone_create_floor_phantom(&zones[0], -30.0f, false), 0) << "the table is empty again";
  EXPECT_EQ(g_phantoms.created, 10);
}

TEST_F(zone_object_test, surface_materials_come_from_the_map_at_the_nearest_texel_and_hits_change_nothing) {
  std::vector<uint8_t> bits(ZONE_SURFACE_BYTES, 0);
  // Packs two bits per texel, four texels to a byte, lowest bits first. Column 510 of row 0 is
  // index 510: byte 127, shift 4, so value 2 is stored there as 0x20. Values are ORed in, so a
  // texel may be set only once.
  const auto put = [&](int column, int row, int value) {
    const int index = row * ZONE_SURFACE_SIDE + column;
    bits[size_t(index / 4)] = uint8_t(bits[size_t(index / 4)] | (value << ((index % 4) * 2)));
  };
  put(0, 0, 1);
  put(510, 0, 2);
  put(3, 2, 3);
  put(4, 2, 2);
  obj_zone z;
  z.position = {1000.0f, 5.0f, 2000.0f};
  // The same body number is passed to get_surface_material below.
  z.ground_body = 7;
  z.surface.bits = bits.data();
  z.surface.materials[0] = 10;
  z.surface.materials[1] = 11;
  z.surface.materials[2] = 12;
  z.surface.materials[3] = 13;
  // Texel (0, 0) lies at the zone's lowest x and z corner, while position is its centre, so the
  // offsets are measured from here.
  const vector3 corner = z.position - vector3{ZONE_HALF_SIZE, 0, ZONE_HALF_SIZE};
  // Offset (3.6, 1.6) rounds to texel (4, 2), value 2, material 12; cutting the fractions would
  // give the unset texel (3, 1) and material 10. Texels not set hold 0 and so give the first
  // material.
  const struct {
    vector3 offset;
    uint8_t material;
  } cases[] = {
      {{0, 0, 0}, 11},        // the corner texel
      {{-3, 0, -3}, 11},      // 3 m outside reads the nearest edge texel
      {{514, 0, -3}, 12},     // past the far column: column 510
      {{3.4f, 0, 2.2f}, 13},  // rounded to the nearest metre
      {{3.6f, 0, 1.6f}, 12}, {{200, 0, 200}, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(z.get_surface_material(corner + c.offset, 7), c.material) << c.offset.x << " " << c.offset.z;
  EXPECT_FALSE(z.take_hit(OBJECT_HANDLE_NONE, 50.0f, &z.position, nullptr, OBJECT_HANDLE_NONE, 0, 0));
}

}  // namespace
