#pragma once
// The decal library as the destruction materials use it: a decal index by name.
//
// MINIMAL: the decal library is not built. Its decals are only the names handed to
// decal_info_stand_in (none in the game), so every decal name the game looks up gives -1.

// Index of the decal named `name` (any case); -1 when there is none or the name is null.
int decal_info_index_by_name(const char* name);

// Makes `names` (kept by pointer, not copied) the decals 0..count-1 of the stand-in library.
void decal_info_stand_in(const char* const* names, int count);
