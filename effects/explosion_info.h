#pragma once
// Explosion definitions as the world and destruction modules use them: a definition by name and
// its index.
//
// MINIMAL: the explosion table is not built. Its definitions are only those handed to
// explosion_table_stand_in (none in the game), so every explosion name the game looks up gives
// null. A definition holds only its name until the table comes.

struct explosion_info {
  const char* name;
};

// The definition named `name` (any case); null when there is none or the name is null.
const explosion_info* explosion_info_from_name(const char* name);
// Index of a definition of the table; -1 for null or anything else.
int explosion_definition_index(const explosion_info* info);

// Makes `infos` (kept by pointer, not copied) the definitions 0..count-1 of the stand-in table.
void explosion_table_stand_in(const explosion_info* infos, int count);
