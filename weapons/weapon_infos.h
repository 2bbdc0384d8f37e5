#pragma once
// Weapon definitions as other modules name them.

// The index of the weapon definition named `name`; -1 when there is none.
// MINIMAL: the weapon table is not built: every name gives -1.
int weapon_info_index_by_name(const char* name);
