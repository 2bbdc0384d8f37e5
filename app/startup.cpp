#include "app/startup.h"

#include "app/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/system_event.h"
#include "base/message.h"
#include "platform/window.h"

namespace {

struct startup_hook {
  const char* name;
  startup_hook_fn hook;
};

struct hook_list {
  startup_hook hooks[STARTUP_HOOKS_MAX];
  int count = 0;
};

hook_list g_steps[2];

void no_pump() {}

// A real box when there is a display, and always a line on stderr for logs and headless runs.
void stderr_message_box(const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  if (!app_is_headless()) os_message_box(caption, text);
}

app_pump_fn g_pump = no_pump;
app_message_box_fn g_message_box = stderr_message_box;

bool valid_step(startup_step step) { return step == STARTUP_FIRST_INIT || step == STARTUP_SECOND_INIT; }

}  // namespace

bool startup_hook_add(startup_step step, const char* name, startup_hook_fn hook) {
  if (!valid_step(step) || !hook) {
    msg_set("Bad start-up hook \"%s\"", name ? name : "");
    return false;
  }
  hook_list& list = g_steps[step];
  if (list.count >= STARTUP_HOOKS_MAX) {
    msg_set("Too many start-up hooks (%d): \"%s\" refused", STARTUP_HOOKS_MAX, name);
    return false;
  }
  list.hooks[list.count++] = {name, hook};
  return true;
}

bool startup_hook_replace(startup_step step, const char* name, startup_hook_fn hook) {
  if (valid_step(step) && hook) {
    hook_list& list = g_steps[step];
    for (int i = 0; i < list.count; ++i) {
      if (strcmp(list.hooks[i].name, name) == 0) {
        list.hooks[i].hook = hook;
        return true;
      }
    }
  }
  msg_set("No start-up hook \"%s\" to replace", name);
  return false;
}

int startup_hook_count(startup_step step) { return valid_step(step) ? g_steps[step].count : 0; }

const char* startup_hook_name(startup_step step, int index) {
  if (!valid_step(step) || index < 0 || index >= g_steps[step].count) return nullptr;
  return g_steps[step].hooks[index].name;
}

void startup_hooks_clear() {
  g_steps[STARTUP_FIRST_INIT].count = 0;
  g_steps[STARTUP_SECOND_INIT].count = 0;
}

startup_result startup_run() {
  for (const hook_list& list : g_steps) {
    for (int i = 0; i < list.count; ++i) {
      msg_clear();
      if (!list.hooks[i].hook()) {
        const char* text = thread_scratch_text();
        app_message_box("Error", text[0] ? text : list.hooks[i].name);
        return STARTUP_FAILED;
      }
      app_pump();
      if (quit_requested_flag) return STARTUP_QUIT;
    }
  }
  return STARTUP_DONE;
}

void app_set_pump(app_pump_fn pump) { g_pump = pump ? pump : no_pump; }

void app_pump() { g_pump(); }

void app_set_message_box(app_message_box_fn show) { g_message_box = show ? show : stderr_message_box; }

void app_message_box(const char* caption, const char* text) { g_message_box(caption, text); }

void app_fatal(const char* text) {
  app_message_box("Error", text);
  std::exit(APP_FATAL_EXIT_CODE);
}
