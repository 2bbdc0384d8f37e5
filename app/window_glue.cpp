#include "app/window_glue.h"

#include "app/entry.h"
#include "app/frame.h"
#include "app/startup.h"
#include "app/system_event.h"
#include "base/message.h"
#include "base/window.h"
#include "platform/window.h"

namespace {

// MINIMAL: the display options are not read yet; the window opens at this size, windowed.
constexpr int k_default_width = 1280;
constexpr int k_default_height = 720;

bool g_window_open = false;

void pump() {
  window_pump_messages();
  if (window_quit_requested()) quit_requested_flag = true;
}

}  // namespace

bool app_window_step() {
  if (app_is_headless()) os_video_use_dummy_driver();
  if (!window_create(k_default_width, k_default_height, false, nullptr)) {
    debug_printf("%s\n", thread_scratch_text());
    msg_set("Failed to create window.");
    return false;
  }
  g_window_open = true;
  app_set_pump(pump);
  frame_hooks_get().window_has_focus = window_is_active;
  return true;
}

void app_window_close() {
  if (!g_window_open) return;
  g_window_open = false;
  window_shutdown();
}
