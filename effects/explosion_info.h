#pragma once
// Explosion definitions as the world and destruction modules use them: a definition by name and
// its index.
//
// MINIMAL: the explosion table is not built. Its definitions are only those handed to
// explosion_table_stand_in (none in the game), so every explosion name the game looks up gives
// null. A definition holds its name and the few values the movers read until the table comes.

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

// The definition named `name` (any case); null when there is none or the name is null.
const explosion_info* explosion_info_from_name(const char* name);
// The definition with that unique id; null for 255 and unknown ids.
const explosion_info* explosion_info_from_id(uint8_t id);
// Index of a definition of the table; -1 for null or anything else.
int explosion_definition_index(const explosion_info* info);
// The definition at that index of the table; null outside it.
const explosion_info* explosion_info_at(int index);

// Makes `infos` (kept by pointer, not copied) the definitions 0..count-1 of the stand-in table.
void explosion_table_stand_in(const explosion_info* infos, int count);
