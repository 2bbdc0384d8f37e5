#pragma once
// Whether boxes lie in the main camera's view: the tests the destruction code makes before it
// shows an effect or a fader.
//
// MINIMAL: the scene renderer is not built and keeps no main-camera frustum; the view is the
// frustum last handed to camera_view_set (none: everything is in view).

#include "base/geometry.h"
#include "base/matrix.h"

void camera_view_set(const view_frustum& frustum);
void camera_view_clear();
// True when the box is inside or touches the view.
bool camera_frustum_test_box(const vector3& min, const vector3& max);
// True when the box placed by the transform lies outside the view.
bool render_bbox_culled(const bbox& box, const vector3& position, const matrix33& orientation);
