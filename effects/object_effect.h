#pragma once
// Operations on effect objects (world objects of type 4) that other modules call. The game
// installs them in the renderer's and the world's effect hooks.

#include <cstdint>

#include "base/matrix.h"

class object;

// Level 1 stops emitting (an effect without live parts is destroyed).
// MINIMAL: effect objects are not built: stopping one does nothing.
void object_effect_stop(object* effect, int level);

// Creates an effect object of table row `row` at the position; the handle, or 0xffffffff.
// MINIMAL: effect objects are not built: nothing is created.
uint32_t effect_create(int row, const vector3& position, const matrix33& orientation);
// Tells an orbital's effect object which orbital it follows.
// MINIMAL: effect objects are not built: nothing to tell.
void object_effect_set_orbital(object* effect, int orbital);
// The offset from the camera at which the sun's effect object last placed itself.
// MINIMAL: effect objects are not built: always zero.
vector3 object_effect_sun_offset();

// Effects made on or at an object (at one of its tags, attached, looping or not) and stopped by
// handle. MINIMAL: effect objects are not built: each call is only recorded; creation answers
// 0xffffffff (no effect).
struct effect_call_log {
  int creates = 0;
  int stops = 0;
  int last_row = -1;
  uint32_t last_owner = 0xffffffffu;
  int last_tag = -1;
  bool last_looping = false;
};
uint32_t effect_create_on_object(int row, uint32_t owner, int tag, bool looping);
void effect_stop_handle(uint32_t effect, int level);
effect_call_log& effect_calls();
