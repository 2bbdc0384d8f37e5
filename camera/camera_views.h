#pragma once
// Named camera views of the local player (climbing, aiming, vehicles).

// MINIMAL: the camera views are not built: the last view applied is only recorded.
void camera_view_apply(const char* name);
const char* camera_view_last();
