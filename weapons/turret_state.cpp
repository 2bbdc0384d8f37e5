/*
 * Turns an object or a handle into a turret, testing the type byte before the cast.
 */
#include "weapons/turret_state.h"

#include "world/world.h"

turret* turret_from_object(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_TURRET) return nullptr;
  return dynamic_cast<turret*>(obj);
}

turret* turret_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : turret_from_object(object_from_handle(handle));
}
