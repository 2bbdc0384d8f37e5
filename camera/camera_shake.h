#pragma once
// Camera shakes started by name.

// MINIMAL: the camera is not built: a shake only records its name and intensity (the last one and
// a count) for the callers' tests.
void camera_shake_start_by_name(const char* name, float intensity);
const char* camera_shake_last_name();
float camera_shake_last_intensity();
int camera_shake_count();
void camera_shakes_clear();
