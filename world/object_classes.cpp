/*
 * Turns a constant table of world classes into registered types, each with an object pool of fixed
 * size. For each row a template instantiation supplies the allocation, type, partition and
 * counting functions the registry receives. A module may put its own pool in place of the one
 * here, and allocation and counting then both go to it. The order matters: a module has to install
 * its pool before world_classes_register reaches the rows, since afterwards a different pool is
 * refused.
 */
#include "world/object_classes.h"

#include <array>
#include <type_traits>
#include <utility>

#include "base/message.h"
#include "world/ladder.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/spatial_index.h"
#include "world/zone_grid.h"

namespace {

// In registration order. A class runs over the generic class until its module installs a pool of
// its own: "obj_zone" and "ladder" have their own here; destruction installs the pools of
// "zvk_mover", "general_mover" and "shape_cutter", the characters those of "npc" and "player", the
// weapons those of "item", "weapon", "projectile" and "turret", and the level objects' frame those
// of the classes it has built ("constraint", "object_debris", "obj_zone").
constexpr world_class_row ROWS[WORLD_CLASS_COUNT] = {
    {"zvk_mover", 2, 1, 4000, SPATIAL_DYNAMIC},
    {"shape_cutter", 31, OBJECT_SUBTYPE_NONE, 103, SPATIAL_STATIC},
    {"weapon", 1, 7, 256, SPATIAL_DYNAMIC},
    {"object_ambient_behavior_region", 24, OBJECT_SUBTYPE_NONE, 20, SPATIAL_STATIC},
    {"ladder", 17, OBJECT_SUBTYPE_NONE, 128, SPATIAL_STATIC},
    {"object_action_node", 28, OBJECT_SUBTYPE_NONE, 608, SPATIAL_STATIC},
    {"object_activity_spawn", 37, OBJECT_SUBTYPE_NONE, 36, SPATIAL_STATIC},
    {"object_air_strike_defense_node", 50, OBJECT_SUBTYPE_NONE, 20, SPATIAL_STATIC},
    {"object_area_defense_node", 52, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"object_bftp_node", 49, OBJECT_SUBTYPE_NONE, 128, SPATIAL_STATIC},
    {"object_bounding_box", 44, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"constraint", 18, OBJECT_SUBTYPE_NONE, 512, SPATIAL_STATIC},
    {"object_convoy", 12, OBJECT_SUBTYPE_NONE, 4, SPATIAL_STATIC},
    {"object_convoy_end_point", 13, OBJECT_SUBTYPE_NONE, 16, SPATIAL_STATIC},
    {"object_courier_end_point", 47, OBJECT_SUBTYPE_NONE, 16, SPATIAL_STATIC},
    {"cover_node", 9, OBJECT_SUBTYPE_NONE, 5120, SPATIAL_COVER_NODES},
    {"object_debris", 5, OBJECT_SUBTYPE_NONE, 500, SPATIAL_DYNAMIC},
    {"object_delivery_node", 43, OBJECT_SUBTYPE_NONE, 42, SPATIAL_STATIC},
    {"object_demolitions_master_node", 41, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"object_dummy", 36, OBJECT_SUBTYPE_NONE, 256, SPATIAL_STATIC},
    {"object_guard_node", 15, OBJECT_SUBTYPE_NONE, 512, SPATIAL_STATIC},
    {"object_house_arrest_node", 40, OBJECT_SUBTYPE_NONE, 16, SPATIAL_STATIC},
    {"item", 1, OBJECT_SUBTYPE_NONE, 512, SPATIAL_DYNAMIC},
    {"obj_light", 7, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"vururedo_ambush_region", 21, OBJECT_SUBTYPE_NONE, 25, SPATIAL_STATIC},
    {"object_mission_start_node", 45, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"navpoint", 10, OBJECT_SUBTYPE_NONE, 3272, SPATIAL_NAVPOINTS},
    {"object_path_road", 34, OBJECT_SUBTYPE_NONE, 322, SPATIAL_STATIC},
    {"object_patrol", 14, OBJECT_SUBTYPE_NONE, 72, SPATIAL_STATIC},
    {"player_start", 8, OBJECT_SUBTYPE_NONE, 256, SPATIAL_STATIC},
    {"object_raid_node", 38, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"object_restricted_area", 22, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"object_riding_shotgun_node", 42, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"object_roadblock_node", 30, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"object_safehouse", 48, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"object_vehicle_spawn_node", 25, OBJECT_SUBTYPE_NONE, 128, SPATIAL_STATIC},
    {"object_npc_spawn_node", 26, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"object_squad_spawn_node", 29, OBJECT_SUBTYPE_NONE, 256, SPATIAL_STATIC},
    {"object_turret_spawn_node", 27, OBJECT_SUBTYPE_NONE, 64, SPATIAL_STATIC},
    {"object_spawn_region", 23, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"object_squad", 11, OBJECT_SUBTYPE_NONE, 100, SPATIAL_STATIC},
    {"trigger_region", 20, OBJECT_SUBTYPE_NONE, 106, SPATIAL_STATIC},
    {"object_upgrade_node", 51, OBJECT_SUBTYPE_NONE, 32, SPATIAL_STATIC},
    {"obj_zone", 19, OBJECT_SUBTYPE_NONE, 9, SPATIAL_STATIC},
    {"projectile", 1, 8, 128, SPATIAL_STATIC},
    {"turret", 6, OBJECT_SUBTYPE_NONE, 66, SPATIAL_DYNAMIC},
    {"npc", 0, 2, 100, SPATIAL_DYNAMIC},
    {"player", 0, 3, 16, SPATIAL_DYNAMIC},
    {"general_mover", 2, 0, 3072, SPATIAL_DYNAMIC},
};

// Usable at compile time, where it picks a row's class, and at run time for lookups by name. The
// last comparison tells a match from a mere prefix: "item" against "items" stops at the end of the
// first and gives false. Neither pointer may be null.
constexpr bool same_name(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

template <int I>
using class_type_t = std::conditional_t<same_name(ROWS[I].name, "ladder"), ladder, generic_world_object>;

// The pools modules installed for their own classes, by row (no alloc: the class's pool here).
world_class_pool g_module_pools[WORLD_CLASS_COUNT];
// Closes the table of module pools to changes of allocator.
bool g_registered = false;

// One instantiation per row gives each class its own static pool and id, so the registry can be
// handed plain function pointers that need no row argument.
template <int I>
struct registered_class {
  using type = class_type_t<I>;
  static constexpr const world_class_row& ROW = ROWS[I];
  static inline object_class_pool<type, ROW.capacity> pool{ROW.name};
  static inline uint32_t id = 0;

  static object* alloc() {
    // An installed module pool takes precedence and gets the row as its argument. Objects from the
    // pool here are bound with this instantiation's give_back, because they have to return to this
    // very pool. An exhausted pool gives null.
    if (g_module_pools[I].alloc) return g_module_pools[I].alloc(&ROW);
    type* obj = pool.take();
    if (obj) obj->bind_class(&ROW, give_back);
    return obj;
  }
  static void give_back(object* obj) { pool.give_back(obj); }
  // Classes can share a type byte and differ by subtype: "item", "weapon" and "projectile" are all
  // type 1, with subtypes none, 7 and 8.
  static void set_type(uint8_t* type_byte, uint8_t* subtype_byte) {
    *type_byte = ROW.type;
    *subtype_byte = ROW.subtype;
  }
  static int partition() { return ROW.partition; }
  // Must ask the same pool that alloc draws from, or the count would stay at that of the idle pool
  // here.
  static int used() { return g_module_pools[I].used ? g_module_pools[I].used() : pool.pool().used_count(); }
  static const char* class_name() { return ROW.name; }
  static bool register_class() {
    // The size is read once, at registration, so it is right only if the module's pool is already
    // in place.
    const int32_t bytes =
        g_module_pools[I].alloc ? g_module_pools[I].pool_bytes : object_class_pool<type, ROW.capacity>::BYTES;
    return object_type_registry_register(&id, ROW.name, alloc, set_type, partition, class_name, bytes, ROW.capacity);
  }
};

template <size_t... I>
bool register_all(std::index_sequence<I...>) {
  // Set before the first row registers, because from then on pool sizes are being handed to the
  // registry. It stays set even if a row fails.
  g_registered = true;
  // Runs in table order and stops at the first row that fails; the rows before it stay registered.
  return (registered_class<static_cast<int>(I)>::register_class() && ...);
}

// Each row's counter belongs to a different type, so this array lets a row number known only at
// run time select it.
template <size_t... I>
constexpr std::array<int (*)(), WORLD_CLASS_COUNT> used_counters(std::index_sequence<I...>) {
  return {registered_class<static_cast<int>(I)>::used...};
}

constexpr auto USED_COUNTERS = used_counters(std::make_index_sequence<WORLD_CLASS_COUNT>());

}  // namespace

const world_class_row* world_class_rows() { return ROWS; }

int world_class_objects_used(const char* name) {
  for (int i = 0; i < WORLD_CLASS_COUNT; ++i)
    if (same_name(ROWS[i].name, name)) return USED_COUNTERS[i]();
  // Tells an unknown name apart from a known class with no objects in use, which gives 0.
  return -1;
}

bool world_classes_register() {
  // The static makes this run once; later calls return the first result, even a failure, without
  // another try. The level objects install first, while pools can still be put in place.
  static const bool registered = level_objects_install() && register_all(std::make_index_sequence<WORLD_CLASS_COUNT>());
  return registered;
}

bool world_class_pool_install(const char* name, const world_class_pool& pool) {
  for (int i = 0; i < WORLD_CLASS_COUNT; ++i) {
    if (!same_name(ROWS[i].name, name)) continue;
    // The capacity must equal the row's, since the row's figure is what gets registered: a pool
    // for "npc" has to hold exactly 100, and 99 or 101 is refused. The counter is required along
    // with the allocator because used() calls it without a further test.
    if (!pool.alloc || !pool.used || pool.capacity != ROWS[i].capacity) {
      msg_set("world classes: the pool of \"%s\" holds %d objects, the class %d", name, pool.capacity,
              ROWS[i].capacity);
      return false;
    }
    // Once registered, a class keeps its pool (installing the same one again is no change).
    if (g_registered && g_module_pools[i].alloc != pool.alloc) {
      msg_set("world classes: the pool of \"%s\" comes after the registration", name);
      return false;
    }
    // Before registration, a second install for the same class replaces the first.
    g_module_pools[i] = pool;
    return true;
  }
  msg_set("world classes: no class \"%s\"", name);
  return false;
}
