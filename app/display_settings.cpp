/*
 * Holds the program's display record and back-end flags, and turns the parsed command-line
 * switches into changes to them. Registration must come before parsing, and parsing before the
 * switches are applied.
 */
#include "app/display_settings.h"

#include <initializer_list>

#include "base/command_line.h"
#include "base/message.h"

namespace {

rl_display_settings g_settings;
render_backend_flags g_backends;

}  // namespace

void display_settings_init(rl_display_settings* settings) { *settings = rl_display_settings{}; }

bool display_switches_register() {
  // Looking each name up first lets a repeated call succeed without creating the switch twice.
  for (const char* name : {"-nod3d9", "-nod3d10"}) {
    if (!command_line_option_find(name) && !command_line_option_create(name, false)) return false;
  }
  return command_line_option_find("-display") || command_line_option_create("-display", true);
}

bool display_settings_apply_switches(rl_display_settings* settings, render_backend_flags* backends) {
  // The display number is handled before the back-end flags, so a refused value returns with both
  // records untouched.
  const command_line_option* display = command_line_option_find("-display");
  if (display && display->found) {
    // Two different fallbacks agree only when the value is a whole number.
    int number = command_line_option_int(display, 0);
    if (number != command_line_option_int(display, 1)) {
      msg_set("\"-display\" needs a display number (1 is the first display), not \"%s\".", display->argument);
      return false;
    }
    // Displays count from 1 and adapters from 0: 3 selects adapter 2, while 1, 0 and negative
    // numbers select adapter 0.
    settings->adapter = number > 1 ? static_cast<uint32_t>(number - 1) : 0;
  }
  const command_line_option* no_d3d9 = command_line_option_find("-nod3d9");
  const command_line_option* no_d3d10 = command_line_option_find("-nod3d10");
  // Switches only clear flags, so the caller must set the starting values first.
  if (no_d3d9 && no_d3d9->found) backends->d3d9_enabled = false;
  if (no_d3d10 && no_d3d10->found) backends->d3d10_enabled = false;
  return true;
}

rl_display_settings& app_display_settings() { return g_settings; }

render_backend_flags& app_render_backends() { return g_backends; }
