#pragma once
// A world with the program's classes and one probe class, zones added by name, and objects made
// from "just_pos" blocks (items name the test row of the item table, humans that of the
// character table).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/message.h"
#include "tests/characters/character_rows.h"
#include "tests/weapons/item_rows.h"
#include "tests/weapons/weapon_rows.h"
#include "tests/world/node_types_fixture.h"
#include "world/level_object_state.h"
#include "world/object.h"
#include "world/object_attach.h"
#include "world/object_moved.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

// Counts what happens to it; can refuse its properties; has tag 0 one metre forward.
class probe_object : public object {
 public:
  const char* get_class_name() override { return "test_probe"; }
  void release() override;
  bool serialize_prop_block(prop_block* block, bool read) override {
    found_while_reading = object_from_handle(handle) == this;
    if (!object::serialize_prop_block(block, read)) return false;
    return !refuse_properties;
  }
  void on_destroy() override {
    ++destroyed;
    object::on_destroy();
  }
  void on_parent_event(int event) override { ++parent_events[event & 1]; }
  void update_render() override { ++renders; }
  bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) override {
    if (tag != 0) return object::get_tag_local_transform(tag, offset, out_orientation);
    *offset = tag_offset;
    if (out_orientation) *out_orientation = matrix33();
    return true;
  }
  void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3*,
                         const matrix33*) override {
    *out_position = tag == 0 ? vector3_to_world(tag_offset, position, orientation) : position;
    *out_orientation = orientation;
  }

  // A probe may stand in for a dead character or a building: its death, local box and mass are set.
  bool is_dead() override { return dead; }
  void get_local_bbox(vector3* min, vector3* max) override {
    if (!box_set) return object::get_local_bbox(min, max);
    *min = box_min;
    *max = box_max;
  }
  float get_mass() override { return mass >= 0.0f ? mass : object::get_mass(); }

  static inline bool refuse_properties = false;
  bool dead = false;
  bool box_set = false;
  vector3 box_min, box_max;
  float mass = -1.0f;
  vector3 tag_offset{0.0f, 0.0f, 1.0f};
  bool found_while_reading = false;
  int destroyed = 0;
  int parent_events[2] = {};
  int renders = 0;
};

constexpr int PROBE_CAPACITY = 32;
constexpr uint8_t PROBE_TYPE = 4;

inline object_class_pool<probe_object, PROBE_CAPACITY>& probe_pool() {
  static object_class_pool<probe_object, PROBE_CAPACITY> pool("test probes");
  return pool;
}

inline void probe_object::release() { probe_pool().give_back(this); }

inline bool probe_class_register() {
  static const bool registered = [] {
    uint32_t id;
    return object_type_registry_register(
        &id, "test_probe", [] { return static_cast<object*>(probe_pool().take()); },
        [](uint8_t* type, uint8_t* subtype) {
          *type = PROBE_TYPE;
          *subtype = 0xff;
        },
        [] { return 0; }, [] { return "test_probe"; }, 0, PROBE_CAPACITY);
  }();
  return registered;
}

inline uint32_t class_id(const char* name) { return object_type_id(name); }

class world_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(probe_class_register()) << thread_scratch_text();
    ASSERT_TRUE(world_module_init()) << thread_scratch_text();
    level_object_states_refill();  // each case is a level of its own
    w_ = &world_main();
    probe_object::refuse_properties = false;
  }
  void TearDown() override {
    world_release(w_);
    objects_moved_clear();
    item_table_main_clear();
  }

  world_zone* zone(const char* name) {
    world_zone* added = world_zone_add(w_, name);
    EXPECT_NE(added, nullptr) << thread_scratch_text();
    return added;
  }

  object* create(const char* class_name, vector3 position, world_zone* in = nullptr, const char* name = nullptr,
                 object_handle parent = OBJECT_HANDLE_NONE) {
    prop_block block;
    float xyz[3] = {position.x, position.y, position.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    if (name) prop_block_add_string(name, &block, pk_display_name);
    // An item needs its row: the test row of the item table.
    if (strcmp(class_name, "item") == 0) {
      if (!item_info_find(TEST_ITEM_ROW)) item_rows_load({TEST_ITEM_ROW});
      prop_block_add_string(TEST_ITEM_ROW, &block, pk_item_type);
    }
    // A human needs its character row: the test row of the character table.
    if (strcmp(class_name, "npc") == 0 || strcmp(class_name, "player") == 0) {
      EXPECT_TRUE(character_row_load()) << thread_scratch_text();
      character_block(&block);
    }
    // A weapon needs its row too: the test row of the weapon table, over the item's test row.
    if (strcmp(class_name, "weapon") == 0) {
      if (!weapon_info_find(TEST_WEAPON_ROW) || !item_info_find(TEST_ITEM_ROW))
        weapon_rows_load(weapon_record(TEST_WEAPON_ROW, 1));
      prop_block_add_string(TEST_WEAPON_ROW, &block, pk_weapon_type);
    }
    // A projectile names the test row of the weapon table as its launcher, and the item's test row.
    if (strcmp(class_name, "projectile") == 0) {
      if (!weapon_info_find(TEST_WEAPON_ROW) || !item_info_find(TEST_ITEM_ROW))
        weapon_rows_load(weapon_record(TEST_WEAPON_ROW, 1));
      const int32_t row = weapon_info_index_by_name(TEST_WEAPON_ROW);
      prop_block_set_value(&block, pk_prj_w_info.hash, &row, sizeof row);
      prop_block_add_string(TEST_ITEM_ROW, &block, pk_item_type);
    }
    // An action node names its type: the test type.
    if (strcmp(class_name, "object_action_node") == 0) {
      test_action_node_types_load();
      prop_block_add_string(TEST_ACTION_NODE_TYPE, &block, pk_animation_type);
    }
    return object_create(w_, class_id(class_name), &block, in, parent);
  }

  probe_object* probe(vector3 position = {}, world_zone* in = nullptr) {
    return static_cast<probe_object*>(create("test_probe", position, in));
  }

  std::string message() const { return thread_scratch_text(); }

  world* w_ = nullptr;
};
