#include "app/shutdown.h"

#include "app/base_steps.h"
#include "app/named_hooks.h"
#include "app/render_glue.h"
#include "app/save.h"
#include "app/stream2.h"
#include "app/window_glue.h"

namespace {

named_hook_list<shutdown_hook_fn, SHUTDOWN_HOOKS_MAX> g_hooks("shut-down hook");
// The next hook to run; past the last once the sequence has run.
int g_next = 0;
bool g_services_stopped = false;

}  // namespace

bool shutdown_hook_add(const char* name, shutdown_hook_fn hook) { return g_hooks.add(name, hook); }

bool shutdown_hook_insert_before(const char* before, const char* name, shutdown_hook_fn hook) {
  return g_hooks.insert_before(before, name, hook);
}

bool shutdown_hook_replace(const char* name, shutdown_hook_fn hook) { return g_hooks.replace(name, hook); }

int shutdown_hook_count() { return g_hooks.count(); }

const char* shutdown_hook_name(int index) { return g_hooks.name(index); }

void shutdown_hooks_clear() {
  g_hooks.clear();
  shutdown_sequence_arm();
}

void shutdown_sequence() {
  render_thread_end();
  // A save handed over on the last frame is written before anything goes.
  if (!g_services_stopped) save_operation_step();
  // Taken before the call, so a hook that ends the run again does not run twice.
  while (g_next < g_hooks.count()) g_hooks.hook(g_next++)();
  if (g_services_stopped) return;
  g_services_stopped = true;
  stream2_shutdown();
  base_steps_shutdown();
  app_window_close();
}

void program_shutdown() { shutdown_sequence(); }

void shutdown_sequence_arm() {
  g_next = 0;
  g_services_stopped = false;
}
