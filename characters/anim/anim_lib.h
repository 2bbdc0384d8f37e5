#pragma once
// Temporary stand-in of the animation registry until the library lands.

int anim_add_name(const char* name);
int anim_find(const char* name);
int anim_marker_name_add(const char* name);
int anim_marker_name_find(const char* name);
bool anim_marker_add(int anim, int marker, int tick);
void anim_lib_reset_for_tests();
