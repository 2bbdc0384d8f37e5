// Handles, serial bitmaps and zone lookups.
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/level_objects/start_nodes.h"
#include "world/level_objects/zone_object.h"
#include "world/object_classes.h"
#include "world/spatial_index.h"

namespace {

using world_handles = world_test;

// Column and row sit in the handle the other way round than in the zone table. For terr_07_08 the
// top byte is 0x78, column 7 in the high nibble and row 8 in the low one, while the table index is
// 8 * 16 + 7 = 135, or 0x87. terr_00_00 alone would pass with either order.
TEST_F(world_handles, handle_layout_names_the_zone_by_its_top_byte) {
  struct row {
    const char* zone_name;
    int column, row;
    uint32_t tag;
    uint16_t zone_id;
  };
  const row rows[] = {
      {"terr_00_00", 0, 0, 0x00ff0000, 0x00ff},
      {"terr_07_08", 7, 8, 0x78ff0000, 0x78ff},
      {"terr_15_03", 15, 3, 0xf3ff0000, 0xf3ff},
      {"terr_02_15", 2, 15, 0x2fff0000, 0x2fff},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.zone_name);
    world_zone* z = zone(r.zone_name);
    ASSERT_NE(z, nullptr);
    // The zone id is the upper half of the tag: 0x78ff0000 goes with 0x78ff, and the low 16 bits
    // are left for the serial.
    EXPECT_EQ(z->handle_tag, r.tag);
    EXPECT_EQ(z->zone_id, r.zone_id);
    object_handle handle = zone_handle_alloc(z);
    EXPECT_EQ(handle, r.tag);  // serial 0
    EXPECT_EQ(handle_zone_index(handle), r.row * 16 + r.column);
    EXPECT_EQ(zone_from_handle(handle, w_), z);
    EXPECT_EQ(zone_from_id(r.zone_id, w_), z);
    EXPECT_EQ(w_->zone_table[r.row * 16 + r.column], z);
  }
  EXPECT_EQ(zone_from_handle(OBJECT_HANDLE_NONE, w_), nullptr);
  EXPECT_EQ(zone_from_index(257, w_), nullptr);
  EXPECT_EQ(object_from_handle(w_, OBJECT_HANDLE_NONE), nullptr);
}

// Takes the serials straight from the zone, without making objects, so the world's handle and
// object counts are still 0 when the creation starts and have to be 0 again after it fails.
TEST_F(world_handles, a_full_zone_fails_the_creation_and_leaves_everything_as_before) {
  world_zone* z = zone("terr_07_08");
  for (uint32_t serial = 0; serial < ZONE_SERIALS; ++serial) ASSERT_EQ(zone_handle_alloc(z), serial | z->handle_tag);
  EXPECT_EQ(zone_handle_alloc(z), OBJECT_HANDLE_NONE);

  object* ladder = create("ladder", zone_center_from_name("terr_07_08"), z);
  EXPECT_EQ(ladder, nullptr);
  EXPECT_NE(message().find("no free serial"), std::string::npos) << message();
  EXPECT_EQ(world_class_objects_used("ladder"), 0);
  EXPECT_EQ(w_->handle_count, 0);
  EXPECT_EQ(w_->object_count, 0);
  EXPECT_EQ(w_->type_lists[17].count, 0);
}

// A zone hands out serials from a cursor that moves on and wraps at ZONE_SERIALS. A freed serial
// is thus not reused at once, which keeps a stale handle from naming a new object right away.
TEST_F(world_handles, a_released_serial_comes_back_only_when_the_search_reaches_it) {
  world_zone* z = zone("terr_03_04");
  for (uint32_t serial = 0; serial < 10; ++serial) zone_handle_alloc(z);
  zone_handle_free(z, 3 | z->handle_tag);
  EXPECT_FALSE(zone_serial_used(z, 3));
  EXPECT_EQ(handle_serial(zone_handle_alloc(z)), 10u);  // the cursor goes on
  for (uint32_t serial = 11; serial < ZONE_SERIALS; ++serial) ASSERT_EQ(handle_serial(zone_handle_alloc(z)), serial);
  EXPECT_EQ(handle_serial(zone_handle_alloc(z)), 3u);  // reached after wrapping
  EXPECT_EQ(zone_handle_alloc(z), OBJECT_HANDLE_NONE);

  // A free serial behind the cursor in the byte where the search starts is found as well.
  zone_handle_free(z, 7274 | z->handle_tag);
  EXPECT_EQ(handle_serial(zone_handle_alloc(z)), 7274u);
}

// A run-time handle has 0xff in bits 23..16. With another value there, the low half was not taken
// from the zone's serials, so destroying the object must not free that serial.
TEST_F(world_handles, only_run_time_handles_give_their_serial_back) {
  world_zone* z = zone("terr_07_08");
  // Marks serials 0 to 7 as used, so that serial 5 is taken and collides with the low half of the
  // level handle 0x78120005.
  for (int i = 0; i < 8; ++i) zone_handle_alloc(z);
  const object_handle level_handle = (z->handle_tag & 0xff000000u) | 0x00120005u;  // bits 23..16 not 0xff
  object* level = object_create_with_handle(w_, class_id("ladder"), level_handle, 0);
  ASSERT_NE(level, nullptr) << message();
  EXPECT_EQ(level->parent_handle, OBJECT_HANDLE_NONE);  // a parent of 0 counts as none
  // The record's properties are a view over file bytes: one "just_pos" value.
  uint8_t bytes[20] = {5, 0, 12, 0};
  memcpy(bytes + 4, &pk_just_pos.hash, 4);
  const float xyz[3] = {10.0f, 0.0f, 20.0f};
  memcpy(bytes + 8, xyz, sizeof xyz);
  zone_object_record record;
  record.class_id = class_id("ladder");
  record.handle = level_handle;
  record.box = {{9.0f, -1.0f, 19.0f}, {11.0f, 3.0f, 21.0f}};
  // The block refers to the array instead of owning it, so bytes has to outlive the reading in
  // object_add_from_record.
  ASSERT_TRUE(prop_block_view(&record.properties, bytes, sizeof bytes, 1)) << message();
  ASSERT_TRUE(object_add_from_record(&record, level, w_));
  EXPECT_EQ(level->position.z, 20.0f);
  EXPECT_EQ(level->world_box.max.y, 3.0f);
  EXPECT_EQ(object_from_handle(w_, level_handle), level);
  object* runtime = create("ladder", {}, z);
  ASSERT_NE(runtime, nullptr);
  const uint32_t runtime_serial = handle_serial(runtime->handle);
  ASSERT_TRUE(zone_serial_used(z, runtime_serial));

  EXPECT_TRUE(object_destroy(level, w_, false));
  EXPECT_TRUE(object_destroy(runtime, w_, false));
  // The destroy calls only queue. This pass gives the serial back and ends both objects, which is
  // why the run-time serial was copied out beforehand.
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_TRUE(zone_serial_used(z, 5));  // serial 5 of the level handle's low half stays
  EXPECT_FALSE(zone_serial_used(z, runtime_serial));
  EXPECT_EQ(object_from_handle(w_, level_handle), nullptr);

  // The top byte 0x55 asks for column 5, row 5, where no zone was added. The count of 0 below
  // shows that the failed creation keeps no ladder from the pool.
  EXPECT_EQ(object_create_with_handle(w_, class_id("ladder"), 0x5512abcdu, 0), nullptr);  // no zone (5, 5)
  EXPECT_EQ(world_class_objects_used("ladder"), 0);
}

TEST_F(world_handles, positions_map_to_zones_with_truncation) {
  world_zone* west = zone("terr_00_08");
  world_zone* east = zone("terr_15_08");
  world_zone* north = zone("terr_08_00");
  world_zone* south = zone("terr_08_15");
  const float z_row8 = -255.5f;  // the middle of row 8
  struct row {
    vector3 position;
    world_zone* expected;
  };
  // A cell is 511 wide and the grid runs from -4088 to 4088, with rows counted from the high z
  // edge down. At x = -4188 the quotient is -100 / 511, which truncates to column 0; at -4600 it
  // is -512 / 511, which gives -1 and no zone. The high edge has no such margin: 4089 gives 8177 /
  // 511, just over 16, one past the last column.
  const row rows[] = {
      {{-4088.0f, 0, z_row8}, west},
      {{-4188.0f, 0, z_row8}, west},  // up to one cell beyond the low edge still maps to cell 0
      {{-4088.0f - 511.0f - 1.0f, 0, z_row8}, nullptr},
      {{4087.9f, 0, z_row8}, east},
      {{4089.0f, 0, z_row8}, nullptr},
      {{0.5f, 0, 4088.0f}, north},
      {{0.5f, 0, 4150.0f}, north},
      {{0.5f, 0, -4087.9f}, south},
      {{0.5f, 0, -4089.0f}, nullptr},
      {{1.0f, 0, 1.0f}, nullptr},  // cell (8, 7) has no zone
      {{NAN, 0, 0}, nullptr},
      {{1e30f, 0, 0}, nullptr},
  };
  // For NAN and 1e30 a conversion of the quotient to int would be undefined in C++, so these two
  // rows cannot rely on a range check of the converted cell.
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.position.x << ", " << r.position.z);
    EXPECT_EQ(zone_from_position(w_, r.position), r.expected);
  }
  west->kind = 7;
  EXPECT_EQ(zone_kind_at(w_, {-4000.0f, 0, z_row8}), 7);
  EXPECT_EQ(zone_kind_at(w_, {1.0f, 0, 1.0f}), 1);
  EXPECT_FALSE(zone_is_loaded_at(w_, {-4000.0f, 0, z_row8}));
  west->state = ZONE_STATE_OBJECTS_CREATED;
  EXPECT_TRUE(zone_is_loaded_at(w_, {-4000.0f, 0, z_row8}));
}

TEST_F(world_handles, boxes_find_zones_row_by_row_and_zone_objects_of_created_zones) {
  world_zone* a = zone("terr_07_07");
  world_zone* b = zone("terr_08_07");
  world_zone* c = zone("terr_07_08");
  world_zone* d = zone("terr_08_08");
  bbox cell;
  zone_cell_box(7, 7, &cell);
  world_zone* found[WORLD_ZONES_IN_BOX_MAX];
  // Exactly one cell: the shrink keeps the neighbours sharing its edges out.
  ASSERT_EQ(zones_in_box(w_, cell.min, cell.max, found), 1);
  EXPECT_EQ(found[0], a);
  // Around the common corner: rows first (north to south), then columns.
  ASSERT_EQ(zones_in_box(w_, {-10.0f, 0, -10.0f}, {10.0f, 0, 10.0f}, found), 4);
  EXPECT_EQ(found[0], a);
  EXPECT_EQ(found[1], b);
  EXPECT_EQ(found[2], c);
  EXPECT_EQ(found[3], d);
  EXPECT_EQ(zones_in_box(w_, {-9000.0f, 0, 0}, {-8000.0f, 0, 10.0f}, found), 0);

  object* zone_b = create("obj_zone", zone_center_from_name(b->name), b);
  object* zone_c = create("obj_zone", zone_center_from_name(c->name), c);
  ASSERT_TRUE(zone_b && zone_c);
  b->zone_object = zone_b;
  c->zone_object = zone_c;
  // Only b is raised to the created state. The box below touches all four zones, but a and d have
  // no zone object and c's is held back by its state, which leaves one result.
  b->state = ZONE_STATE_OBJECTS_CREATED;
  object* objects[WORLD_ZONE_OBJECTS_IN_BOX_MAX];
  ASSERT_EQ(zone_objects_in_box(w_, {-10.0f, 0, -10.0f}, objects, {10.0f, 0, 10.0f}), 1);
  EXPECT_EQ(objects[0], zone_b);
  // The cell byte has the handle's order, column 8 then row 7. The table index of the same zone is
  // 7 * 16 + 8, or 0x78.
  EXPECT_EQ(static_cast<obj_zone*>(zone_b)->cell, 0x87);
  EXPECT_TRUE(zone_b->has_flag_c(OBJECT_C_NEVER_COLLECTED));
}

TEST_F(world_handles, player_starts_are_found_by_box_and_handle) {
  world_zone* z = zone("terr_07_07");
  vector3 centre = zone_center_from_name(z->name);
  prop_block block;
  float xyz[3] = {centre.x, centre.y, centre.z};
  uint8_t initial = 1;
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_set_value(&block, pk_initial_spawn.hash, &initial, 1);
  object* start = object_create(w_, class_id("player_start"), &block, z, OBJECT_HANDLE_NONE);
  object* far_start = create("player_start", centre + vector3{100.0f, 0, 0}, z);
  object* ladder = create("ladder", centre, z);
  ASSERT_TRUE(start && far_start && ladder);
  ASSERT_NE(player_start_from_object(start), nullptr);
  EXPECT_TRUE(player_start_from_object(start)->initial_spawn);
  object_handle found[4];
  ASSERT_EQ(player_starts_in_box(w_, centre - vector3{1, 1, 1}, centre + vector3{1, 1, 1}, found, 4), 1);
  EXPECT_EQ(found[0], start->handle);
  EXPECT_EQ(player_start_from_handle(w_, start->handle), start);
  // The ladder's handle is valid, but its class does not match, so the lookup gives null rather
  // than an object of the wrong class.
  EXPECT_EQ(player_start_from_handle(w_, ladder->handle), nullptr);
}

TEST_F(world_handles, above_a_hundred_player_starts_the_index_answers_the_box) {
  spatial_index_level_start();
  world_zone* z = zone("terr_07_07");
  vector3 centre = zone_center_from_name(z->name);
  std::vector<object*> starts;
  // 101 starts, one above the hundred, stand 5 apart along x, so start i is at centre.x + 5 * i.
  for (int i = 0; i < 101; ++i) starts.push_back(create("player_start", centre + vector3{float(i) * 5.0f, 0, 0}, z));
  object* ladder = create("ladder", centre, z);
  ASSERT_TRUE(ladder && starts.back());
  spatial_index_flush_all();
  object_handle found[4];
  ASSERT_EQ(player_starts_in_box(w_, centre + vector3{9, -1, -1}, centre + vector3{11, 1, 1}, found, 4), 1);
  EXPECT_EQ(found[0], starts[2]->handle);
  // From -2 to 26 there are six starts, at 0, 5, 10, 15, 20 and 25, but the array holds four: the
  // count is capped at the capacity passed in.
  EXPECT_EQ(player_starts_in_box(w_, centre - vector3{2, 1, 1}, centre + vector3{26, 1, 1}, found, 4), 4);
  spatial_index_level_end();
}

}  // namespace
