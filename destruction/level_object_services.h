#pragma once
// Every question destruction/ asks of the level objects: what is attached to a building's pieces,
// the objects tied to a machine mover and its constraint's motor. The game installs the constraint
// objects' answers; the defaults attach and tie nothing.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class object;
class zvk_mover;

struct destruction_level_object_services {
  // Children, constraints and tags of the building attached to pieces that moved to `to` (null:
  // the pieces were removed from the world, and what they held lets go).
  void (*attachments_follow)(zvk_mover* building, object* to, const uint16_t* pieces, int count);
  // The linked object of a constraint or dependent (and the constraint's kind, -1 for others).
  // Default: none.
  object_handle (*linked_object)(object* tie, int* constraint_kind);
  // The pivot of the mover's constraint (its first constraint object) and whether its motor runs;
  // switching the motor off. Defaults: none, false, nothing.
  bool (*constraint_pivot)(object* mover, vector3* out);
  bool (*motor_running)(object* mover);
  void (*motor_off)(object* mover);
};
destruction_level_object_services& destruction_level_object_services_get();
void destruction_level_object_services_reset();
