#pragma once
// A plain vehicle class without model or physics for the AI's vehicle tests: objects of type 3 in the
// world whose object layer (info, seats, occupancy slots, driving record) the tests set.

#include <gtest/gtest.h>

#include "base/message.h"
#include "characters/human.h"
#include "physics/vehicle_contact.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace bare_vehicle_testing {

class bare_car : public vehicle {
 public:
  const char* get_class_name() override { return "test_bare_car"; }
  void release() override;
  // The plain object's creation, streaming and removal: no row, model or bodies.
  bool serialize_prop_block(prop_block* block, bool read) override { return object::serialize_prop_block(block, read); }
  bool stream_in_out(bool in) override { return object::stream_in_out(in); }
  void detach_all() override { object::detach_all(); }
  void on_destroy() override { object::on_destroy(); }
  void set_transform(const vector3& p, const matrix33& o, bool move_body) override {
    object::set_transform(p, o, move_body);
  }
  void get_world_bbox(vector3* min, vector3* max) override { object::get_world_bbox(min, max); }
  void get_local_bbox(vector3* min, vector3* max) override { object::get_local_bbox(min, max); }
};

inline object_class_pool<bare_car, 8>& bare_pool() {
  static object_class_pool<bare_car, 8> pool("test bare cars");
  return pool;
}
inline void bare_car::release() { bare_pool().give_back(this); }

// The class's id (registered on first use), 0 when the registration was refused.
inline uint32_t bare_car_class() {
  static uint32_t id = 0;
  static const bool registered = object_type_registry_register(
      &id, "test_bare_car", [] { return static_cast<object*>(bare_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = OBJECT_TYPE_VEHICLE;
        *subtype = 0;  // no automobile, flyer or walker class behind it
      },
      [] { return 0; }, [] { return "test_bare_car"; }, 0, 8);
  return registered ? id : 0;
}

// The same plain vehicle of the flyer subtype, for the searches that walk the world's flyer list.
class bare_flyer : public bare_car {
 public:
  const char* get_class_name() override { return "test_bare_flyer"; }
  void release() override;
};

inline object_class_pool<bare_flyer, 8>& bare_flyer_pool() {
  static object_class_pool<bare_flyer, 8> pool("test bare flyers");
  return pool;
}
inline void bare_flyer::release() { bare_flyer_pool().give_back(this); }

inline uint32_t bare_flyer_class() {
  static uint32_t id = 0;
  static const bool registered = object_type_registry_register(
      &id, "test_bare_flyer", [] { return static_cast<object*>(bare_flyer_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = OBJECT_TYPE_VEHICLE;
        *subtype = VEHICLE_SUBTYPE_FLYER;
      },
      [] { return 0; }, [] { return "test_bare_flyer"; }, 0, 8);
  return registered ? id : 0;
}

// A bare car (or flyer) at the point in the zone (null, with the test failed, when it cannot be
// made); with a vehicle row it also gets 1000 hit points and its seats.
inline vehicle* bare_car_create(world* w, world_zone* zone, const vector3& p, vehicle_info* info = nullptr,
                                bool flyer = false) {
  prop_block block;
  const float xyz[3] = {p.x, p.y, p.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  const uint32_t class_id = flyer ? bare_flyer_class() : bare_car_class();
  vehicle* v = vehicle_from_object(object_create(w, class_id, &block, zone, OBJECT_HANDLE_NONE));
  EXPECT_NE(v, nullptr) << thread_scratch_text();
  if (!v || !info) return v;
  v->info = info;
  v->hit_points = 1000;
  v->interaction.owner = v;
  return v;
}

// Seats the human in the car at once, as a seated occupant with its claimed seat (the driver at key 0).
inline void bare_car_seat(vehicle* v, human* h, int seat_key) {
  for (vehicle_occupant& o : v->interaction.occupants) {
    if (o.human != OBJECT_HANDLE_NONE) continue;
    o.human = h->handle;
    o.role = OCCUPANT_SEATED;
    o.seat = o.claimed_seat = seat_key;
    ++v->interaction.occupant_count;
    break;
  }
  h->vehicle_handle = v->handle;
  h->movement_state = HUMAN_ACTION_STATE_DRIVING;
  if (seat_key == 0) v->driver_handle = h->handle;
}

}  // namespace bare_vehicle_testing
