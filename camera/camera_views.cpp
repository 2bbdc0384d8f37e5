#include "camera/camera_views.h"

namespace {
const char* g_last_view = "";
}

void camera_view_apply(const char* name) { g_last_view = name; }  // MINIMAL: recorded
const char* camera_view_last() { return g_last_view; }
