#include "app/window_glue.h"

#include <cstdio>

#include "app/display_settings.h"
#include "app/entry.h"
#include "app/frame.h"
#include "app/startup.h"
#include "app/system_event.h"
#include "base/message.h"
#include "base/window.h"
#include "platform/window.h"

namespace {

bool g_window_open = false;

void pump() {
  window_pump_messages();
  if (window_quit_requested()) quit_requested_flag = true;
}

// Headless runs use SDL's dummy driver. A display that is set but cannot be reached is
// reported, and the run goes on headless. One line on stderr says why a run is headless.
void choose_video() {
  const app_options& options = app_run_options();
  if (!app_is_headless()) {
    if (os_video_start()) return;
    fprintf(stderr,
            "zvk: the display \"%s\" cannot be reached (%s); running headless with the null video device; "
            "Ctrl-C quits\n",
            options.display ? options.display : "", os_last_error());
    app_set_headless(true);
  } else {
    const char* why =
        options.display ? "ZVK_VIDEO=null" : "there is no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    fprintf(stderr, "zvk: running headless with the null video device, as %s; Ctrl-C quits\n", why);
  }
  // The dummy driver has no GL: the window opens plain.
  os_window_use_gl(false);
  os_video_use_dummy_driver();
}

}  // namespace

bool app_window_step() {
  choose_video();
  const rl_display_settings& settings = app_display_settings();
  int width = static_cast<int>(settings.width), height = static_cast<int>(settings.height);
  if (!window_create(width, height, !settings.windowed, nullptr)) {
    debug_printf("%s\n", thread_scratch_text());
    msg_set("Failed to create window.");
    return false;
  }
  if (!app_is_headless() && app_verbose()) {
    fprintf(stderr, "zvk: video: a %dx%d %s through SDL's \"%s\" driver%s\n", width, height,
            settings.windowed ? "window" : "full-screen window", os_video_driver(),
            os_window_is_gl() ? " with OpenGL" : "");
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
