#pragma once
// An explosion definition as the world and destruction modules read it (the effects subsystem's
// explosion table holds them; world/effect_hooks.h looks them up).
//
// MINIMAL: the explosion table is not built. A definition holds its name and the few values the
// movers read until the table comes.

#include <cstdint>

struct explosion_info {
  const char* name;
  // MINIMAL: the fields the destruction code reads; the table fills them when it comes.
  int32_t kind = 0;
  uint32_t flags = 0;
  float radius = 0.0f;   // damage and impulse fall off linearly to 0 at the radius
  float damage = 0.0f;   // at the centre
  float impulse = 0.0f;  // at the centre
  int32_t effect = -1;
  bool ignore_orientation = false;
  uint8_t id = 255;  // the definition's unique id: what saved data names it by (255 none)
  int32_t start_delay_ms = 0;
  int32_t duration_ms = 0;
  int32_t pulse_interval_ms = 0;  // 0: no pulses
  uint8_t index_byte = 255;       // given to cutter requests
  uint32_t building_damage = 0;   // added to shatter requests
};
