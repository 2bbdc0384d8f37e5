#include "camera/camera_shake.h"

namespace {
const char* g_last_name = nullptr;
float g_last_intensity = 0.0f;
int g_count = 0;
}  // namespace

void camera_shake_start_by_name(const char* name, float intensity) {
  g_last_name = name;
  g_last_intensity = intensity;
  ++g_count;
}
const char* camera_shake_last_name() { return g_last_name; }
float camera_shake_last_intensity() { return g_last_intensity; }
int camera_shake_count() { return g_count; }
void camera_shakes_clear() {
  g_last_name = nullptr;
  g_last_intensity = 0.0f;
  g_count = 0;
}
