#pragma once
// The "object_dummy" level object (type 36): a typed point. Most dummy types are markers that
// activities and scripts look up; a "Barricade" dummy builds a vehicle barricade with two cover
// nodes on demand.

#include <cstdint>

#include "world/object.h"

constexpr uint8_t DUMMY_TYPE = 36;
constexpr uint16_t DUMMY_CAPACITY = 256;

// Dummy types ("dummy_type" names, or "dummy_type_internal").
enum dummy_kind : int32_t {
  DUMMY_NONE = 0,
  DUMMY_DEMOLITION = 1,
  DUMMY_SMOKE_PLUME = 2,
  DUMMY_REINFORCED_FENCE = 3,
  DUMMY_BARRICADE = 4,
  DUMMY_RALLY = 5,
  DUMMY_AIR_BOMB = 6,
  DUMMY_CUTSCENE = 7,
  DUMMY_DEMO_MASTER = 8,
  DUMMY_VRAIL_SPAWN = 9,
  DUMMY_TECH_RESPONSE_POS = 10,
};

// The barricade's chunk, loaded once and kept.
constexpr const char* DUMMY_BARRICADE_CHUNK = "edfbarricade_vehicle_a.zvkchunkx";

class object_dummy : public object {
 public:
  const char* get_class_name() override { return "object_dummy"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  void on_parent_event(int event) override;
  void release() override;

  int32_t dummy_type = -1;
};

object_dummy* dummy_from_object(object* o);
object_dummy* dummy_from_handle(object_handle handle);

// A building mover (type 2, subtype 1).
bool object_is_building_mover(const object* o);

// Appends to `list` (room for `capacity`, `*count` used) every building mover among the object's
// descendants, depth first, that passes the filter (null: all); true when the list is full.
using dummy_mover_filter = bool (*)(object* mover, void* user);
bool dummy_collect_movers(object* o, object** list, int capacity, int* count, dummy_mover_filter filter, void* user);
// A "Barricade" dummy without a building mover below it builds its barricade (mover and two cover
// nodes); other dummies do nothing. False with a reason when the barricade could not be built.
bool dummy_spawn_barricade(object_dummy* dummy);

// The reader without a world object (the zone-stream harness): the type read, -1 none.
int32_t dummy_block_check(const prop_block* block);

bool dummy_class_install();
