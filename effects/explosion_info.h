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
  int32_t kind = 0;
  uint32_t flags = 0;
  float radius = 0.0f;   // damage and impulse fall off linearly to 0 at the radius
  float damage = 0.0f;   // at the centre
  float impulse = 0.0f;  // at the centre
  int32_t effect = -1;
  bool ignore_orientation = false;
};

// The definition named `name` (any case); null when there is none or the name is null.
const explosion_info* explosion_info_from_name(const char* name);
// Index of a definition of the table; -1 for null or anything else.
int explosion_definition_index(const explosion_info* info);

// Makes `infos` (kept by pointer, not copied) the definitions 0..count-1 of the stand-in table.
void explosion_table_stand_in(const explosion_info* infos, int count);
