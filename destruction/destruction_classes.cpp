/*
 * Gives three destruction classes fixed-size pools and installs them with the world. Each pool is
 * wrapped in functions that take an object, give it back and report usage.
 */
#include "destruction/destruction_classes.h"

#include "destruction/general_mover.h"
#include "destruction/shape_cutter.h"
#include "destruction/zvk_mover.h"
#include "world/object_classes.h"
#include "world/object_pool.h"

namespace {

// The capacities are the classes' rows in the world's registration.
object_class_pool<zvk_mover, 4000> g_zvk_movers("zvk_mover");
object_class_pool<general_mover, 3072> g_general_movers("general_mover");
object_class_pool<shape_cutter, 103> g_shape_cutters("shape_cutter");

template <typename T, uint16_t N, object_class_pool<T, N>& P>
world_class_pool pool_of() {
  world_class_pool pool;
  pool.alloc = [](const world_class_row* row) -> object* {
    T* obj = P.take();
    // Binding the release function here sends a released object back to the pool it came from; a
    // null from the pool is passed on unbound.
    if (obj) obj->bind_class(row, [](object* o) { P.give_back(o); });
    return obj;
  };
  pool.used = []() -> int { return static_cast<int>(P.pool().used_count()); };
  pool.pool_bytes = object_class_pool<T, N>::BYTES;
  pool.capacity = N;
  return pool;
}

}  // namespace

bool destruction_classes_install() {
  // Stops at the first refusal, leaving earlier pools installed; the general mover setup runs only
  // after all three succeed.
  if (!world_class_pool_install("zvk_mover", pool_of<zvk_mover, 4000, g_zvk_movers>()) ||
      !world_class_pool_install("general_mover", pool_of<general_mover, 3072, g_general_movers>()) ||
      !world_class_pool_install("shape_cutter", pool_of<shape_cutter, 103, g_shape_cutters>()))
    return false;
  general_mover_install();
  return true;
}
