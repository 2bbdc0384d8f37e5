#include "app/startup_steps.h"

#include "app/base_steps.h"
#include "app/data_folder.h"
#include "app/gameplay.h"
#include "app/gameplay_tables.h"
#include "app/save_flow.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "app/tweak.h"
#include "app/window_glue.h"

namespace {

// Every step but the game states does nothing until its subsystem replaces it (startup_hook_replace
// by name); so do the shut-down hooks of the render world and the physics world
// (shutdown_hook_replace).
bool step_not_built() { return true; }
void shutdown_not_built() {}

constexpr const char* FIRST_INIT[] = {
    "base library", "package archives", "data folder",        "display options", "input devices",  "controls",
    "renderer",     "video codec",      "memory pools",       "streaming",       "user interface", "control bindings",
    "audio",        "loading screens",  "boot render thread", "job scheduler",
};

// The world's tables load before the physics world: level objects, LOD properties, then the
// gameplay properties into the static memory pool. The audio library starts before every table
// that names a sound (the effect and explosion tables go in before the level objects).
constexpr const char* SECOND_INIT[] = {
    "tweak tables",
    "localized strings",
    "audio tables",
    "level objects",
    "LOD properties",
    "gameplay properties",
    "physics world",
    "voice personas",
    "animation triggers",
    "rigs",
    "decals",
    "effects",
    "materials",
    "weather",
    "foliage",
    "weapons",
    "objects",
    "characters",
    "gameplay tables",
};

// Between the render thread's stop and the base library's.
constexpr const char* SHUTDOWN[] = {"render world", "physics world"};

}  // namespace

bool startup_steps_register() {
  for (const char* name : FIRST_INIT) {
    if (!startup_hook_add(STARTUP_FIRST_INIT, name, step_not_built)) return false;
    // The window comes right after the display options.
    if (name == FIRST_INIT[3] && !startup_hook_add(STARTUP_FIRST_INIT, "window", app_window_step)) return false;
  }
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "streaming", stream2_startup_step)) return false;
  if (!startup_hook_add(STARTUP_FIRST_INIT, "game states", game_state_register_all)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "base library", base_library_step)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "data folder", data_folder_step)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "memory pools", memory_pools_step)) return false;
  if (!startup_hook_replace(STARTUP_FIRST_INIT, "job scheduler", job_scheduler_step)) return false;
  for (const char* name : SECOND_INIT) {
    if (!startup_hook_add(STARTUP_SECOND_INIT, name, step_not_built)) return false;
  }
  if (!startup_hook_replace(STARTUP_SECOND_INIT, "tweak tables", tweak_tables_step)) return false;
  if (!startup_hook_replace(STARTUP_SECOND_INIT, "gameplay tables", gameplay_tables_init)) return false;
  if (!startup_hook_add(STARTUP_SECOND_INIT, "saved games and profile", save_startup_step)) return false;
  for (const char* name : SHUTDOWN) {
    if (!shutdown_hook_add(name, shutdown_not_built)) return false;
  }
  return true;
}
