#pragma once
// A plain vehicle class without model or physics for the AI's vehicle tests: objects of type 3 in the
// world whose object layer (info, seats, occupancy slots, driving record) the tests set.

#include "vehicles/vehicle.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"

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

}  // namespace bare_vehicle_testing
