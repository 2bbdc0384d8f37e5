#pragma once
// The effect table as the renderer, the world and destruction modules use it: an effect row by
// name. The game installs the lookup in the renderer's effect hooks.
//
// MINIMAL: the effect table is not built. Its rows are only the names handed to
// effect_table_stand_in (none in the game), so every effect name the game looks up gives -1.

// The row of the effect named `name` (any case); -1 when there is none or the name is null.
int effect_find_index(const char* name);

// Makes `names` (kept by pointer, not copied) the rows 0..count-1 of the stand-in table.
void effect_table_stand_in(const char* const* names, int count);
