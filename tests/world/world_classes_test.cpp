// The class registrations, the table sizes they give, the zone grid and the name tables.
#include "characters/npc.h"
#include "tests/world/world_fixture.h"
#include "world/human_actor.h"
#include "world/name_tables.h"
#include "world/object_classes.h"
#include "world/world_pools.h"
#include "world/zone_grid.h"

namespace {

using world_classes = world_test;

// The first five characters decide, so a fixture's class has to be named "test_..." or it is
// counted among the game's classes.
bool is_test_class(const object_type_slot* slot) { return strncmp(slot->class_name(), "test_", 5) == 0; }

// Capacity of the test classes other fixtures of this process registered ("test_..."), of one
// type or (-1) of all; the test probe counts among them.
int test_capacity(int type = -1) {
  int total = 0;
  for (int i = 0; i < object_type_registry_count(); ++i) {
    const object_type_slot* slot = object_type_registry_at(i);
    uint8_t t = OBJECT_TYPE_NONE, sub = OBJECT_TYPE_NONE;
    // The registration itself tells its type, so no object has to be made to sort the classes.
    slot->set_type(&t, &sub);
    if (is_test_class(slot) && (type < 0 || t == type)) total += slot->max_count;
  }
  return total;
}

// Compares each registration with a fixed row, then makes one object and checks that it reports
// the same type, subtype, partition and name. Changing a class's capacity or partition means
// changing its row here too.
TEST_F(world_classes, classes_register_with_their_type_subtype_capacity_and_partition) {
  const struct {
    const char* name;
    uint8_t type, subtype;
    int capacity, partition;
  } rows[] = {
      {"ladder", 17, 0xff, 128, 1},     {"item", 1, 0xff, 512, 0},    {"weapon", 1, 7, 256, 0},
      {"projectile", 1, 8, 128, 1},     {"npc", 0, 2, 100, 0},        {"player", 0, 3, 16, 0},
      {"general_mover", 2, 0, 3072, 0}, {"zvk_mover", 2, 1, 4000, 0}, {"cover_node", 9, 0xff, 5120, 3},
      {"navpoint", 10, 0xff, 3272, 2},  {"obj_zone", 19, 0xff, 9, 1},
  };
  world_zone* z = zone("terr_07_07");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const object_type_slot* slot = object_type_registry_find(object_type_id(row.name));
    // Stops the test before the slot is followed, should the class be missing.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->max_count, row.capacity);
    EXPECT_EQ(slot->partition(), row.partition);
    EXPECT_STREQ(slot->class_name(), row.name);
    object* obj = create(row.name, {}, z);
    ASSERT_NE(obj, nullptr) << message();
    EXPECT_EQ(obj->type, row.type);
    EXPECT_EQ(obj->subtype, row.subtype);
    EXPECT_EQ(obj->class_mode(), row.partition);
    EXPECT_STREQ(obj->get_class_name(), row.name);
  }
  // Vehicles are made only from a row of the vehicle table (their own tests make them): the
  // vehicles register their three classes with the game's wiring, over pools of their own.
  const struct {
    const char* name;
    uint8_t subtype;
    int capacity;
  } vehicles[] = {{"automobile", 4, 32}, {"flyer", 5, 8}, {"walker", 6, 4}};
  for (const auto& row : vehicles) {
    SCOPED_TRACE(row.name);
    const object_type_slot* slot = object_type_registry_find(object_type_id(row.name));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->max_count, row.capacity);
    EXPECT_EQ(slot->partition(), 0);
    uint8_t type = OBJECT_TYPE_NONE, subtype = OBJECT_TYPE_NONE;
    // With no object to ask, type and subtype are read from the registration.
    slot->set_type(&type, &subtype);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(subtype, row.subtype);
  }
  // A turret is made only from a row of the turret table (its own tests make them).
  const object_type_slot* turret = object_type_registry_find(object_type_id("turret"));
  ASSERT_NE(turret, nullptr);
  EXPECT_EQ(turret->max_count, 66);
  EXPECT_EQ(turret->partition(), 0);
  // Every registration is a world class, the effects' "object_effect" and the three vehicle classes
  // (the game's wiring registers them) or a test class ("test_..." of this or another fixture).
  int game_classes = 0;
  for (int i = 0; i < object_type_registry_count(); ++i) {
    const object_type_slot* slot = object_type_registry_at(i);
    // Adds one for each class that is neither a test class nor the effects' class. The vehicles do
    // pass this filter, hence the 3 added to the expected count.
    game_classes += !is_test_class(slot) && strcmp(slot->class_name(), "object_effect") != 0;
  }
  EXPECT_EQ(game_classes, WORLD_CLASS_COUNT + 3);
}

// The movers and the shape cutter run over the destruction subsystem's own pools (the game installs
// them before the registration): objects of their classes are the subsystem's and go back to its
// pools.
TEST_F(world_classes, the_destruction_classes_take_objects_from_their_own_pools) {
  world_zone* z = zone("terr_07_07");
  for (const char* name : {"zvk_mover", "general_mover", "shape_cutter"}) {
    SCOPED_TRACE(name);
    // Usage is compared with the count from before, so the test doesn't depend on the pool being
    // empty at the start.
    const int used = world_class_objects_used(name);
    object* obj = object_init_new(w_, class_id(name), z, OBJECT_HANDLE_NONE);
    ASSERT_NE(obj, nullptr) << message();
    EXPECT_EQ(world_class_objects_used(name), used + 1);
    // The name alone wouldn't prove where the object came from, so the cast checks that it isn't
    // of the generic type.
    EXPECT_EQ(dynamic_cast<generic_world_object*>(obj), nullptr) << "not the generic stand-in";
    EXPECT_STREQ(obj->get_class_name(), name);
    // Discarding has to bring the count back to where it began; otherwise the pool would lose one
    // place for each object made.
    object_discard(w_, obj);
    EXPECT_EQ(world_class_objects_used(name), used);
  }
}

// A human comes from its character-table row: a block naming no row, or an unknown one, makes no
// object, and the record goes back to its pool.
TEST_F(world_classes, a_human_without_a_character_row_is_not_created) {
  world_zone* z = zone("terr_07_07");
  // With the character row loaded, the refusals below come from what the block names and not from
  // an empty table.
  ASSERT_TRUE(character_row_load()) << message();
  for (const char* name : {"npc", "player"}) {
    SCOPED_TRACE(name);
    // Read once before both refusals, so a record lost in the first would still show after the
    // second.
    const int used = world_class_objects_used(name);
    // The cast gives both entries the type const char*; a plain nullptr beside a string literal
    // would leave the list without a common type to deduce.
    for (const char* row : {static_cast<const char*>(nullptr), "no_such_character"}) {
      prop_block block;
      // For the null entry the block stays empty, which is the case of a block naming no row.
      if (row) prop_block_add_string(row, &block, pk_npc_type);
      EXPECT_EQ(object_create(w_, class_id(name), &block, z, OBJECT_HANDLE_NONE), nullptr);
      EXPECT_NE(message().find("Unable to create character instance"), std::string::npos) << message();
      EXPECT_EQ(world_class_objects_used(name), used);
    }
    // The same class is then made with a valid row, which shows that the refused attempts left the
    // pool working.
    object* made = create(name, {}, z);
    ASSERT_NE(made, nullptr) << message();
    EXPECT_EQ(world_class_objects_used(name), used + 1);
  }
}

// A handle names the registered human that carries it, whether the world's handle table holds the
// human or not; other objects' handles, and a human taken off the list, name none.
TEST_F(world_classes, a_handle_names_its_registered_human_in_the_world_or_out_of_it) {
  world_zone* z = zone("terr_07_07");
  object* first = create("npc", {}, z);
  object* second = create("npc", {2, 0, 0}, z);
  object* probe = create("test_probe", {4, 0, 0}, z);
  ASSERT_TRUE(first && second && probe) << message();
  // This human lives on the stack and never enters the world, so type and handle are set by hand
  // before it is registered.
  npc outside;
  outside.type = OBJECT_TYPE_HUMAN;
  outside.handle = 0x00f0f0f1u;
  ASSERT_TRUE(human_register(&outside));
  const struct {
    const char* name;
    object_handle handle;
    const object* expected;
  } cases[] = {
      {"in the world", first->handle, first},
      {"the other in the world", second->handle, second},
      {"outside the world", outside.handle, &outside},
      {"not a human", probe->handle, nullptr},
      {"no object", 0x00f0f0f2u, nullptr},
      {"none", OBJECT_HANDLE_NONE, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(human_actor_from_handle(c.handle), c.expected) << c.name;
  // The list gives back this object's own address, so it has to be taken off before the variable
  // goes out of scope.
  human_unregister(&outside);
  EXPECT_EQ(human_actor_from_handle(outside.handle), nullptr);
}

// Installing a pool needs a known class name, exactly the registered capacity and a call before
// the classes are registered. The fixture has registered them by now, so even the fitting pool at
// the end is refused.
TEST_F(world_classes, a_pool_is_refused_for_an_unknown_class_a_wrong_capacity_or_after_the_registration) {
  world_class_pool pool;
  // The stubs just fill the pool's two functions; as each install is refused, no object is ever
  // asked of them.
  pool.alloc = [](const world_class_row*) -> object* { return nullptr; };
  pool.used = [] { return 0; };
  pool.capacity = 4000;
  EXPECT_FALSE(world_class_pool_install("no_such_class", pool));
  EXPECT_NE(message().find("no_such_class"), std::string::npos) << message();
  // One below the 4000 that zvk_mover registers.
  pool.capacity = 3999;
  EXPECT_FALSE(world_class_pool_install("zvk_mover", pool));
  pool.capacity = 4000;
  EXPECT_FALSE(world_class_pool_install("zvk_mover", pool)) << "the classes are registered already";
  EXPECT_NE(message().find("after the registration"), std::string::npos) << message();
}

TEST_F(world_classes, the_129th_ladder_is_not_created) {
  world_zone* z = zone("terr_07_07");
  // The assert ends the test at the first ladder that fails and prints its number, so the check
  // after the loop really concerns the 129th.
  for (int i = 0; i < 128; ++i) ASSERT_NE(create("ladder", {}, z), nullptr) << i;
  EXPECT_EQ(create("ladder", {}, z), nullptr);
  EXPECT_NE(message().find("pool of 128 \"ladder\" objects is full"), std::string::npos) << message();
  // The refused ladder leaves no trace: neither the type list nor the handle table has grown past
  // 128.
  EXPECT_EQ(w_->type_lists[17].count, 128);
  EXPECT_EQ(w_->handle_count, 128);
}

// The object table and the type lists add up the capacities of their classes, so the expected
// values are sums. A new class or a changed capacity has to be carried over to these numbers.
TEST_F(world_classes, tables_are_sized_from_the_registrations) {
  // Test classes other fixtures of the process registered add their capacities, and so do the 512
  // effect objects (type 4) and the 32 + 8 + 4 vehicles (type 3) the game's wiring registers.
  EXPECT_EQ(w_->object_capacity, 21405 + 512 + 44 + test_capacity());
  EXPECT_EQ(w_->type_lists[3].capacity, 32 + 8 + 4 + test_capacity(3));
  // Item, weapon and projectile share type 1: 512 + 256 + 128 = 896 places.
  EXPECT_EQ(w_->type_lists[1].capacity, 512 + 256 + 128);
  EXPECT_EQ(w_->type_lists[2].capacity, 4000 + 3072 + test_capacity(2));
  EXPECT_EQ(w_->type_lists[0].capacity, 100 + 16);
  EXPECT_EQ(w_->type_lists[17].capacity, 128);
  EXPECT_EQ(w_->type_lists[PROBE_TYPE].capacity, 512 + test_capacity(PROBE_TYPE));
  // Guards the helper: the probe's own capacity has to be part of what it adds up.
  EXPECT_GE(test_capacity(PROBE_TYPE), PROBE_CAPACITY);
  EXPECT_EQ(w_->subtype_lists[7].capacity, 256);
  // No test capacity is added here, unlike for the type lists: a subtype list takes its size from
  // the first class registered with that subtype, and the game's classes are registered first.
  EXPECT_EQ(w_->subtype_lists[1].capacity, 4000);
  // Subtypes 4, 5 and 6 are the vehicles' own.
  EXPECT_EQ(w_->subtype_lists[4].capacity, 32);
  EXPECT_EQ(w_->subtype_lists[5].capacity, 8);
  EXPECT_EQ(w_->subtype_lists[6].capacity, 4);
  EXPECT_EQ(w_->zone_class_id, object_type_id("obj_zone"));
}

// The word holds the column in the top four bits, the row in the next four and the sub number in
// the low byte: 7, 8 and 123 (0x7B) give 0x787B. The numbers are taken from the end of the name,
// and a sub number needs three digits, so "bad_07_08_12" is cell (8, 12) of "bad_07".
TEST(zone_grid, names_parse_to_cells_and_zone_words) {
  const struct {
    const char* name;
    bool parses;
    int column, row, sub;
    const char* territory;
    uint16_t word;
  } rows[] = {
      {"bad_07_08.zvkzone_pc", true, 7, 8, 0, "bad", 0x7800},
      {"bad_07_08_123", true, 7, 8, 123, "bad", 0x787B},
      {"bad_16_08", false, 8, 8, 0, "bad_16_08", 0x8800},
      {"bad_07_08_12", true, 8, 12, 0, "bad_07", 0x8C00},  // a territory "bad_07"
      {"my_terr_persistent_15_00.zvkzone_pc", true, 15, 0, 0, "my_terr_persistent", 0xF000},
      {"_00_00", false, 8, 8, 0, "_00_00", 0x8800},
      {"", false, 8, 8, 0, "", 0x8800},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    char territory[64];
    // Left unset on purpose of the check: a failed parse must write them too, namely cell (8, 8),
    // sub 0 and the whole name as territory, as for "bad_16_08", whose column is past 15.
    int column, r, sub;
    EXPECT_EQ(zone_name_parse(row.name, territory, sizeof territory, &column, &r, &sub), row.parses);
    EXPECT_EQ(column, row.column);
    EXPECT_EQ(r, row.row);
    EXPECT_EQ(sub, row.sub);
    EXPECT_STREQ(territory, row.territory);
    // The word is asked for by name separately, and has to agree with the parsed cell, the 0x8800
    // of a failed parse included.
    EXPECT_EQ(zone_word_from_name(row.name), row.word);
  }
  char persistent[64];
  ASSERT_TRUE(zone_persistent_name("my_terr_03_04", persistent, sizeof persistent));
  EXPECT_STREQ(persistent, "my_terr_persistent_15_00.zvkzone_pc");
  // The result has 35 characters and needs 36 bytes with its terminator; a buffer of 20 is refused
  // rather than given a cut name.
  EXPECT_FALSE(zone_persistent_name("my_terr_03_04", persistent, 20));
}

// The map runs from -4088 to 4088 in x and z, as 16 by 16 cells of 511. Columns grow with x, rows
// grow as z falls. A position on an inner border belongs to the higher cell, so the origin is
// 0x88, while a step of 0.1 back gives 0x77. Outside positions and NaN give byte 0, which is also
// the first corner cell, so the byte alone doesn't tell them apart.
TEST(zone_grid, positions_fall_into_cells_and_boxes) {
  const struct {
    vector3 position;
    bool inside;
    uint8_t cell;
  } rows[] = {
      {{-4088.0f, 0, 4088.0f}, true, 0x00}, {{4087.9f, 0, -4087.9f}, true, 0xff}, {{4088.1f, 0, 0}, false, 0},
      {{0.0f, 0, 0.0f}, true, 0x88},        {{-0.1f, 0, 0.1f}, true, 0x77},       {{NAN, 0, 0}, false, 0},
  };
  for (const auto& row : rows) {
    int column, r;
    EXPECT_EQ(position_to_zone_cell(row.position, &column, &r), row.inside) << row.position.x;
    EXPECT_EQ(zone_cell_byte_at(row.position), row.cell) << row.position.x;
  }
  bbox box;
  zone_box_from_name("terr_00_00", &box);
  EXPECT_EQ(box.min.x, -4088.0f);
  EXPECT_EQ(box.max.z, 4088.0f);
  EXPECT_EQ(box.min.y, -511.0f);
  // Column 15, row 0 alone would end at z = 3577. The box reaches down to -4088 instead, so a
  // persistent zone spans the whole map, and the word is recognised in capitals.
  zone_box_from_name("terr_PERSISTENT_15_00", &box);
  EXPECT_EQ(box.max.x, 4088.0f);
  EXPECT_EQ(box.min.z, -4088.0f);
  bbox sub;
  zone_cell_box(8, 8, &box);
  // A cell splits into thirds of 511 / 3 = 170.333. Cell (8, 8) starts at x = 0, so sub-column 2
  // starts at 340.667; sub-row 1 is the middle third and ends two thirds above the cell's lowest
  // z.
  zone_subcell_box(box, 2, 1, &sub);
  EXPECT_NEAR(sub.min.x, 2 * 170.33333f, 1e-3f);
  EXPECT_NEAR(sub.max.z, box.min.z + 2 * 170.33333f, 1e-3f);
}

TEST(name_tables, names_give_their_values_in_any_case) {
  const struct {
    world_name_table_id table;
    const char* name;
    bool found;
    uint32_t value;
  } rows[] = {
      {NAMES_DUMMY_TYPES, "Tech Reponse Pos", true, 10},
      {NAMES_NAVPOINT_TYPES, "road bridge", true, 22},
      {NAMES_NAVPOINT_TYPES, "ROAD JUMP DEST", true, 7},
      {NAMES_LIGHT_TYPES, "spot", true, 2},
      {NAMES_CHUNK_FLAGS, "child_gives_control", true, 0x100000},
      {NAMES_BUILDING_TYPES, "force_field", true, 0x20},
      {NAMES_CONVOY_ROLES, "On-Foot Escort", true, 3},
      {NAMES_TRIGGER_REGION_FLAGS, "not_in_activity", true, 2},
      {NAMES_LIGHT_TYPES, "Tech Reponse Pos", false, 0},
      {NAMES_SALVAGE_MATERIALS, "gold", false, 0},
  };
  for (const auto& row : rows) {
    // The start value 99 occurs in no row, so a lookup that reports success without writing the
    // value is caught.
    uint32_t value = 99;
    EXPECT_EQ(world_name_value(row.table, row.name, &value), row.found) << row.name;
    if (row.found) {
      EXPECT_EQ(value, row.value) << row.name;
    }
  }
  EXPECT_EQ(world_name_table(NAMES_CHUNK_FLAGS).count(), 21u);
  EXPECT_EQ(world_name_table(NAMES_NAVPOINT_TYPES).count(), 20u);
  for (uint32_t light = 0; light < 3; ++light) {
    int found = 0;
    const str_value_table& lights = world_name_table(NAMES_LIGHT_TYPES);
    // Tables are walked by slot, from first() until next() gives NONE. Values 0 and 2 must each
    // turn up under exactly one name, and value 1 under none.
    for (uint32_t slot = lights.first(); slot != str_value_table::NONE; slot = lights.next(slot))
      found += lights.value(slot) == light;
    EXPECT_EQ(found, light == 1 ? 0 : 1);
  }
}

TEST(name_tables, checksums_are_name_crcs_of_the_names) {
  const team_name_entry* teams = team_name_table();
  // A fixed number besides the computed one: if the checksum function changed, the comparison on
  // the next line would still hold, but this one would fail.
  EXPECT_EQ(teams[0].checksum.value, 0x24326898u);
  EXPECT_EQ(teams[0].checksum, checksum_stri("KORID"));
  EXPECT_EQ(teams[7].team, 3);
  EXPECT_STREQ(teams[7].name, "MENU_VURUREDO");
  EXPECT_EQ(map_element_checksum(56).value, 0x96cd4f14u);  // MAP_ELEMENT_NORTH
  // The name is in small letters here and still matches, as the checksum ignores case.
  EXPECT_EQ(map_element_from_checksum(checksum_stri("map_element_ring_icon")), 57);
  EXPECT_EQ(map_element_from_checksum(checksum_stri("MAP_ELEMENT_NONE")), -1);
  // The elements run from 0 to 57. One past the end gives a null name, and its checksum leads back
  // to no element.
  EXPECT_EQ(map_element_name(58), nullptr);
  EXPECT_EQ(map_element_from_checksum(map_element_checksum(58)), -1);
  // Going from index to checksum and back must return the same index, which also proves that no
  // two elements share a checksum.
  for (int i = 0; i < 58; ++i) EXPECT_EQ(map_element_from_checksum(map_element_checksum(i)), i) << i;
  EXPECT_EQ(world_item_checksum(ITEM_HYDROGEN_TANKS), checksum_stri("hydrogen_tanks"));
}

TEST(world_pools, named_pools_have_their_sizes) {
  EXPECT_STREQ(prop_block_pool().name(), "prop block pool");
  EXPECT_EQ(prop_block_pool().page_count(), 64u);
  EXPECT_EQ(prop_block_pool().page_size(), 1024u);
  EXPECT_STREQ(road_splines_pool().name(), "road splines");
  EXPECT_EQ(road_splines_pool().size(), 141680u);
  EXPECT_EQ(logging_events_pool().size(), 16384u);
  EXPECT_STREQ(world_string_pool(WORLD_STRINGS_PERSONA_NAMES).name(), "persona name string pool");
  EXPECT_NE(world_string_pool(WORLD_STRINGS_DISTRICT_RADIO_LINES).intern("line"), nullptr);
  // A reference to the program's own pool, so what is attached below outlasts the test unless it
  // is undone.
  string_pool& unnamed = world_string_pool(WORLD_STRINGS_ROADBLOCKS);
  EXPECT_STREQ(unnamed.name(), "");
  char buffer[32];
  unnamed.attach(buffer, sizeof buffer, "");
  EXPECT_NE(unnamed.intern("roadblock"), nullptr);  // works like a named one
  // Equal pointers: texts that differ just in case share one stored string.
  EXPECT_EQ(unnamed.intern("ROADBLOCK"), unnamed.intern("roadblock"));
  // Puts a fresh pool in place of the attached one; otherwise the program's pool would go on
  // pointing into this function's buffer after it returns.
  unnamed = string_pool("");
}

}  // namespace
