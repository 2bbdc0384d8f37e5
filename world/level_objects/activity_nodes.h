/*
 * Declares the placed objects that tie a spot in the world to a side activity, and the free
 * functions that work on them. The classes hold state and override the object hooks for property
 * blocks, save kind and release, while searches, marker handling and progress updates take a node
 * pointer from outside. Links to other objects are kept as handles and links to table data as
 * plain pointers, so the tables have to be loaded before nodes look records up and must not be
 * emptied while nodes still point into them.
 */
#pragma once
// The seven placed classes where side activities start and end: activity spawns (type 37), air
// strike defense (50), area defense (52), courier end points (47), delivery nodes (43),
// demolitions master nodes (41) and house arrest nodes (40). Each names a record of its
// activity's table and keeps the player's progress on it; the level-start pass ties every
// activity spawn to its start node.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object.h"

// Forward declarations are enough because the classes hold pointers to these records; code that
// reads a record's fields has to include the header that defines it.
struct activity_record;
struct courier_definition;
struct demolitions_master_record;
struct house_arrest_record;

constexpr uint8_t ACTIVITY_SPAWN_TYPE = 37;
constexpr uint16_t ACTIVITY_SPAWN_CAPACITY = 36;
constexpr uint8_t AIR_STRIKE_DEFENSE_NODE_TYPE = 50;
constexpr uint16_t AIR_STRIKE_DEFENSE_NODE_CAPACITY = 20;
constexpr uint8_t AREA_DEFENSE_NODE_TYPE = 52;
constexpr uint16_t AREA_DEFENSE_NODE_CAPACITY = 32;
constexpr uint8_t COURIER_END_POINT_TYPE = 47;
constexpr uint16_t COURIER_END_POINT_CAPACITY = 16;
constexpr uint8_t DELIVERY_NODE_TYPE = 43;
constexpr uint16_t DELIVERY_NODE_CAPACITY = 42;
constexpr uint8_t DEMOLITIONS_MASTER_NODE_TYPE = 41;
constexpr uint16_t DEMOLITIONS_MASTER_NODE_CAPACITY = 32;
constexpr uint8_t HOUSE_ARREST_NODE_TYPE = 40;
constexpr uint16_t HOUSE_ARREST_NODE_CAPACITY = 16;

// Single bits that share one byte: 0x3 has both courier bits set. Test them with &, since
// comparing the whole byte fails as soon as another bit is on.
constexpr uint8_t COURIER_COMPLETED = 0x1;
constexpr uint8_t COURIER_END_GAME_ONLY = 0x2;
// The delivery bits start at 0x2, so 0xa reads as a best time present and the par beaten, with the
// activity flag off.
constexpr uint8_t DELIVERY_HAS_BEST_TIME = 0x2;
constexpr uint8_t DELIVERY_ACTIVITY_FLAG = 0x4;
constexpr uint8_t DELIVERY_PAR_BEATEN = 0x8;
// 2147483645, more than 24 days when read as milliseconds, so an unset time compares as slower
// than a played one.
constexpr int32_t DELIVERY_TIME_NONE = 0x7ffffffd;
constexpr uint8_t HOUSE_ARREST_COMPLETED = 0x1;
constexpr int32_t DEMOLITIONS_MASTER_RUNNING = 4;
constexpr float DEMOLITIONS_MASTER_MARKER_RAISE = 0.5f;

class object_activity_spawn : public object {
 public:
  const char* get_class_name() override { return "object_activity_spawn"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  // Test for a negative value before using this as an index: activity_stand_in_find also answers
  // -1 for a name it does not hold and counts from 0 otherwise.
  int32_t activity = -1;
  object_handle start_node = OBJECT_HANDLE_NONE;
  // Kept beside the handle because the start node may be of several classes. The initial -1 lies
  // outside the uint8_t type constants above, so it matches none of them.
  int32_t start_node_type = -1;
};

class object_air_strike_defense_node : public object {
 public:
  const char* get_class_name() override { return "object_air_strike_defense_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  const activity_record* record = nullptr;
  uint8_t flags = 0;
  timestamp timer;
};

class object_area_defense_node : public object {
 public:
  const char* get_class_name() override { return "object_area_defense_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  const activity_record* record = nullptr;  // none for an unknown name
  object_handle marker = OBJECT_HANDLE_NONE;
  bool completed = false;
};

class object_courier_end_point : public object {
 public:
  const char* get_class_name() override { return "object_courier_end_point"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  // Courier definitions live in a static pool whose slots are refilled by a reload, so a pointer
  // kept across one may show another courier.
  const courier_definition* definition = nullptr;
  uint8_t flags = 0;
  timestamp timer;
};

class object_delivery_node : public object {
 public:
  const char* get_class_name() override { return "object_delivery_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  // Of these classes only the delivery node overrides the streaming hook, so a change to its state
  // has to be checked against streaming as well as saving and release.
  bool stream_in_out(bool in) override;
  void release() override;

  const activity_record* record = nullptr;
  int32_t pair_number = 0;
  bool start_node = false;
  uint8_t flags = 0;
  // Both times start at the sentinel and not at 0, which would compare as faster than a played
  // run.
  int32_t best_time = DELIVERY_TIME_NONE;
  int32_t last_time = DELIVERY_TIME_NONE;
};

class object_demolitions_master_node : public object {
 public:
  const char* get_class_name() override { return "object_demolitions_master_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  // Not const, unlike the other record pointers here: best_time, complete and par_beaten sit in
  // the record itself. Nodes naming the same record share that progress, and parsing the record
  // again resets it.
  demolitions_master_record* record = nullptr;
  object_handle marker = OBJECT_HANDLE_NONE;
};

class object_house_arrest_node : public object {
 public:
  const char* get_class_name() override { return "object_house_arrest_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  void release() override;

  const house_arrest_record* record = nullptr;
  uint8_t state = 0;
  bool disabled = false;
};

object_activity_spawn* activity_spawn_from_object(object* o);
object_area_defense_node* area_defense_node_from_object(object* o);
object_delivery_node* delivery_node_from_object(object* o);
object_demolitions_master_node* demolitions_master_node_from_handle(object_handle handle);
object_house_arrest_node* house_arrest_node_from_object(object* o);
object_courier_end_point* courier_end_point_from_object(object* o);
object_air_strike_defense_node* air_strike_defense_node_from_object(object* o);

// The level-start pass: every activity spawn finds its start node, or is destroyed.
void activity_spawns_resolve();
object* activity_spawn_get_start_node(object_activity_spawn* spawn);
bool activity_spawn_start_node_completed(object_activity_spawn* spawn);

object_activity_spawn* area_defense_node_find_spawn(object_area_defense_node* node);
object* area_defense_node_get_marker(object_area_defense_node* node);
bool area_defense_node_is_available(object_area_defense_node* node);
bool house_arrest_node_is_available(object_house_arrest_node* node);
void area_defense_node_create_marker(object_area_defense_node* node);
void demolitions_master_node_create_marker(object_demolitions_master_node* node);
void demolitions_master_node_remove_marker(object_demolitions_master_node* node);

object_delivery_node* delivery_node_find_partner(object_delivery_node* node);
bool delivery_node_best_time(object_delivery_node* node, int32_t* out);
bool delivery_node_has_best_time(object_delivery_node* node);
bool delivery_node_par_flag(object_delivery_node* node);
void delivery_node_record_time(object_delivery_node* node, int32_t time_ms, int32_t par_ms);

void house_arrest_node_set_completed(object_house_arrest_node* node);
void house_arrest_node_set_completed_tree(object_house_arrest_node* node);

uint32_t courier_district_at(const vector3& position);

// The readers without a world object (the zone-stream harness): a sum of what was read.
uint32_t activity_nodes_block_check(const prop_block* block);

bool activity_node_classes_install();
