/*
 * Holds the storage of the three concrete vehicle classes and makes them known to the object
 * registry. Each pool works in both directions: the registered factory takes an object from it,
 * and that object's `release` gives it back. Registration is attempted once per process, and the
 * automobile capacity is set before the first class is registered, so the very first call decides
 * it.
 */
#include "vehicles/vehicle_classes.h"

#include <cstdint>
#include <cstring>

#include "base/message.h"
#include "vehicles/tables/vehicle_info.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/spatial_index.h"

namespace {

// A function-local static is built on first use, so the pool exists whenever it is needed,
// whatever order the program's globals are initialized in.
object_class_pool<automobile, AUTOMOBILE_POOL_SIZE>& automobiles() {
  static object_class_pool<automobile, AUTOMOBILE_POOL_SIZE> pool("automobile");
  return pool;
}
object_class_pool<flyer, FLYER_POOL_SIZE>& flyers() {
  static object_class_pool<flyer, FLYER_POOL_SIZE> pool("flyer");
  return pool;
}
object_class_pool<walker, WALKER_POOL_SIZE>& walkers() {
  static object_class_pool<walker, WALKER_POOL_SIZE> pool("walker");
  return pool;
}

}  // namespace

// The pools are typed, so each class returns itself to its own. Treat the pointer as dead after
// this call.
void automobile::release() { automobiles().give_back(this); }
void flyer::release() { flyers().give_back(this); }
void walker::release() { walkers().give_back(this); }

// For a walker `row` must not be null; a null and an empty rig name both count as no rig. Other
// subtypes pass without the row being read.
bool vehicle_row_usable(const vehicle* v, const vehicle_info* row) {
  // A walker's body follows its rig: a row without one makes no walker.
  return v->subtype != VEHICLE_SUBTYPE_WALKER || (row->rig_filename && row->rig_filename[0]);
}

bool vehicle_classes_register(int automobile_capacity) {
  // The lambda runs on the first call and its result is kept, false included: a later call neither
  // retries nor changes the capacity.
  static const bool registered = [automobile_capacity] {
    using automobile_pool = object_class_pool<automobile, AUTOMOBILE_POOL_SIZE>;
    // The upper bound of 65534 keeps the count within the uint16_t cast below, where 65537 would
    // wrap to 1.
    if (automobile_capacity < 1 || automobile_capacity > UINT16_MAX - 1) {
      msg_set("the automobile pool cannot hold %d cars", automobile_capacity);
      return false;
    }
    if (!automobiles().set_capacity(static_cast<uint16_t>(automobile_capacity))) return false;
    uint32_t id = 0;
    // The chain stops at the first class refused, and those before it stay registered.
    return object_type_registry_register(
               &id, "automobile", [] { return static_cast<object*>(automobiles().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = OBJECT_TYPE_VEHICLE;
                 *subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
               },
               [] { return static_cast<int>(SPATIAL_DYNAMIC); }, [] { return "automobile"; },
               automobile_pool::bytes(automobile_capacity), automobile_capacity) &&
           object_type_registry_register(
               &id, "flyer", [] { return static_cast<object*>(flyers().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = OBJECT_TYPE_VEHICLE;
                 *subtype = VEHICLE_SUBTYPE_FLYER;
               },
               [] { return static_cast<int>(SPATIAL_DYNAMIC); }, [] { return "flyer"; },
               object_class_pool<flyer, FLYER_POOL_SIZE>::BYTES, FLYER_POOL_SIZE) &&
           object_type_registry_register(
               &id, "walker", [] { return static_cast<object*>(walkers().take()); },
               [](uint8_t* type, uint8_t* subtype) {
                 *type = OBJECT_TYPE_VEHICLE;
                 *subtype = VEHICLE_SUBTYPE_WALKER;
               },
               [] { return static_cast<int>(SPATIAL_DYNAMIC); }, [] { return "walker"; },
               object_class_pool<walker, WALKER_POOL_SIZE>::BYTES, WALKER_POOL_SIZE);
  }();
  return registered;
}

// Names are matched with case; 0 means a known class with no object in use, while -1 means a null
// or unknown name.
int vehicle_class_objects_used(const char* class_name) {
  if (!class_name) return -1;
  if (strcmp(class_name, "automobile") == 0) return automobiles().pool().used_count();
  if (strcmp(class_name, "flyer") == 0) return flyers().pool().used_count();
  if (strcmp(class_name, "walker") == 0) return walkers().pool().used_count();
  return -1;
}
