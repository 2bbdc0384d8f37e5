/*
 * Runs the two start-up lists of named hooks in order and stops at the first hook that fails or
 * the first quit request. It also holds the replaceable message pump and message box, which
 * startup_run and app_fatal reach through app_pump and app_message_box, so either can be installed
 * at any point.
 */
#include "app/startup.h"

#include "app/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/named_hooks.h"
#include "app/shutdown.h"
#include "app/system_event.h"
#include "base/message.h"
#include "base/step_times.h"
#include "platform/window.h"

namespace {

using hook_list = named_hook_list<startup_hook_fn, STARTUP_HOOKS_MAX>;

// Indexed by startup_step, so the order here must match the enum values; startup_run walks the
// array from front to back.
hook_list g_steps[2] = {hook_list("start-up hook"), hook_list("start-up hook")};
step_times g_times;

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
  if (valid_step(step)) return g_steps[step].add(name, hook);
  msg_set("Bad start-up hook \"%s\"", name ? name : "");
  return false;
}

bool startup_hook_insert_before(startup_step step, const char* before, const char* name, startup_hook_fn hook) {
  if (valid_step(step)) return g_steps[step].insert_before(before, name, hook);
  msg_set("Bad start-up hook \"%s\"", name ? name : "");
  return false;
}

bool startup_hook_replace(startup_step step, const char* name, startup_hook_fn hook) {
  if (valid_step(step)) return g_steps[step].replace(name, hook);
  msg_set("No start-up hook \"%s\" to replace", name ? name : "");
  return false;
}

int startup_hook_count(startup_step step) { return valid_step(step) ? g_steps[step].count() : 0; }

const char* startup_hook_name(startup_step step, int index) {
  return valid_step(step) ? g_steps[step].name(index) : nullptr;
}

startup_hook_fn startup_hook_at(startup_step step, int index) {
  return valid_step(step) ? g_steps[step].hook(index) : nullptr;
}

void startup_hooks_clear() {
  g_steps[STARTUP_FIRST_INIT].clear();
  g_steps[STARTUP_SECOND_INIT].clear();
}

startup_result startup_run() {
  step_times_clear(&g_times);
  for (const hook_list& list : g_steps) {
    for (int i = 0; i < list.count(); ++i) {
      // Clears text left by an earlier hook, so a failure without its own message shows the hook's
      // name instead of a stale reason.
      msg_clear();
      const int64_t start = step_clock_us();
      const bool done = list.hook(i)();
      // Added before the result is checked, so a failing hook has its time recorded too.
      step_times_add(&g_times, list.name(i), step_clock_us() - start);
      if (!done) {
        const char* text = thread_scratch_text();
        app_message_box("Error", text[0] ? text : list.name(i));
        return STARTUP_FAILED;
      }
      app_pump();
      // Checked after the pump, which may have just handled the quit; the next hook is then not
      // started.
      if (quit_requested_flag) return STARTUP_QUIT;
    }
  }
  return STARTUP_DONE;
}

const step_times& startup_times() { return g_times; }

// Null restores the empty pump, so app_pump can call the pointer without a check.
void app_set_pump(app_pump_fn pump) { g_pump = pump ? pump : no_pump; }

void app_pump() { g_pump(); }

void app_set_message_box(app_message_box_fn show) { g_message_box = show ? show : stderr_message_box; }

void app_message_box(const char* caption, const char* text) { g_message_box(caption, text); }

void app_fatal(const char* text) {
  // Shown before the shut-down sequence, which closes the window.
  app_message_box("Error", text);
  shutdown_sequence();
  std::exit(APP_FATAL_EXIT_CODE);
}
