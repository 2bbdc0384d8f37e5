#include "app/startup_steps.h"

#include "app/base_steps.h"
#include "app/data_folder.h"
#include "app/gameplay.h"
#include "app/gameplay_tables.h"
#include "app/save_flow.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "app/tweak_world.h"
#include "app/window_glue.h"

namespace {

// MINIMAL: every step but the game states does nothing until its subsystem replaces it
// (startup_hook_replace by name).
bool step_not_built() { return true; }

constexpr const char* k_first_init[] = {
    "base library", "package archives", "data folder",    "display options",
    "input devices", "controls",        "renderer",       "video codec",      "memory pools",
    "streaming",    "user interface",   "control bindings", "audio",          "loading screens",
    "boot render thread", "job scheduler",
};

constexpr const char* k_second_init[] = {
    "tweak tables", "localized strings", "physics world", "audio tables", "voice personas",
    "animation triggers", "rigs", "decals", "effects", "materials", "weather", "foliage",
    "weapons", "objects", "characters", "gameplay tables",
};

}  // namespace

bool startup_steps_register() {
  for (const char* name : k_first_init) {
    if (!startup_hook_add(STARTUP_FIRST_INIT, name, step_not_built)) return false;
    // The window comes right after the display options.
    if (name == k_first_init[3] && !startup_hook_add(STARTUP_FIRST_INIT, "window", app_window_step)) return false;
  }
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "streaming", stream2_startup_step)) return false;
  if (!startup_hook_add(STARTUP_FIRST_INIT, "game states", game_state_register_all)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "base library", base_library_step)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "data folder", data_folder_step)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "memory pools", memory_pools_step)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "job scheduler", job_scheduler_step)) return false;
  for (const char* name : k_second_init) {
    if (!startup_hook_add(STARTUP_SECOND_INIT, name, step_not_built)) return false;
  }
  if (!startup_hook_replace(STARTUP_SECOND_INIT, "tweak tables", tweak_tables_step)) return false;
  if (!startup_hook_replace(STARTUP_SECOND_INIT, "gameplay tables", gameplay_tables_init)) return false;
  if (!startup_hook_add(STARTUP_SECOND_INIT, "saved games and profile", save_startup_step)) return false;
  return true;
}
