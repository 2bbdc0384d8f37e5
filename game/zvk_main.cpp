#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/civilian/amb_viz_events.h"
#include "ai/population/ambient_manager.h"
#include "app/entry.h"
#include "app/help.h"
#include "app/startup.h"
#include "app/version.h"
#include "base/message.h"
#include "game/exit_lines.h"
#include "game/game_registry.h"
#include "game/game_wiring.h"
#include "game/world_census.h"

int main(int argc, char** argv) {
  // Every folder's registrations first: the help lists the controls section.
  if (!game_register()) {
    app_message_box("Error", thread_scratch_text());
    return APP_FATAL_EXIT_CODE;
  }
  if (app_answer_help(argc, argv)) return 0;
  printf("%s\n", app_version_line());
  app_options options;
  const char* display = getenv("DISPLAY");
  if (!display || !display[0]) display = getenv("WAYLAND_DISPLAY");
  const char* frame_time = getenv("ZVK_FRAME_TIME");
  const char* draw_from = getenv("ZVK_DRAW_FROM_FRAME");
  if (!app_options_read(getenv("ZVK_QUIT_AFTER_FRAMES"), getenv("ZVK_VIDEO"), display, &options) ||
      (frame_time && frame_time[0] && !app_frame_time_read(frame_time, "ZVK_FRAME_TIME", &options.frame_time_us)) ||
      (draw_from && draw_from[0] &&
       !app_frame_count_read(draw_from, "ZVK_DRAW_FROM_FRAME", &options.draw_from_frame))) {
    fprintf(stderr, "zvk: %s\n", thread_scratch_text());
    return APP_USAGE_EXIT_CODE;
  }
  // "ZVK_AMBIENT=off": no ambient pedestrians, traffic or army events, for runs that count the level's
  // own objects.
  const char* ambient = getenv("ZVK_AMBIENT");
  if (ambient && ambient[0] && strcmp(ambient, "on") != 0 && strcmp(ambient, "off") != 0) {
    fprintf(stderr, "zvk: ZVK_AMBIENT must be \"on\" or \"off\", not \"%s\"\n", ambient);
    return APP_USAGE_EXIT_CODE;
  }
  ambient_population_set_enabled(!ambient || strcmp(ambient, "off") != 0);
  amb_viz_set_enabled(ambient_population_enabled());
  if (!game_wiring_install()) {
    app_message_box("Error", thread_scratch_text());
    return APP_FATAL_EXIT_CODE;
  }
  if (!startup_hook_add(STARTUP_SECOND_INIT, "exit lines", exit_lines_install)) {
    app_message_box("Error", "Too many start-up steps");
    return APP_FATAL_EXIT_CODE;
  }
  // The pools of the world state, the population and the behaviours as the world load left them,
  // for the exit line that says whether leaving the world gave them all back.
  if (!world_census_watch()) {
    app_message_box("Error", "Too many world-load hooks");
    return APP_FATAL_EXIT_CODE;
  }
  app_run_summary summary;
  int code = app_run(argc, argv, options, &summary);
  if (code == APP_USAGE_EXIT_CODE) return code;
  exit_lines_print_run(summary);
  return code;
}
