#pragma once
// What the object base class asks of the physics layer about its bodies. Each entry has a default
// that answers as for a body the physics layer does not know; game/ installs the physics layer's.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/body_handle.h"

class object;

struct object_body_hooks {
  // A material property (key) of the body; the program-wide default material when it has none.
  uint8_t (*material)(body_handle body, int key);
  // Places the body.
  void (*set_transform)(body_handle body, const vector3& position, const matrix33& orientation);
  // The body's mass (0 for none).
  float (*mass)(body_handle body);
  // The step's contact records forget the object (before its links go).
  void (*contacts_drop)(object* obj);
};

// The installed hooks (every entry non-null).
const object_body_hooks& object_body_hooks_get();
// Installs the table; its null entries take the defaults.
void object_body_hooks_install(const object_body_hooks& hooks);
