#include "game/ambient_population_wiring.h"

#include <strings.h>

#include <cstdlib>

#include "ai/population/ambient_behaviours.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/navpoint_regions.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "base/console.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/world_state_services.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/world.h"

namespace {

// A fixed period: a random one would draw from the game's shared generator every pass and shift
// the draws of everything else.
constexpr int WALK_DISTANCES_MS = 375;
timestamp g_walk_timer;

bool tables_step() {
  if (!ambient_prop_table_load() || !ambient_behavior_table_load() || !ambient_spawn_info_load(-1)) return false;
  return true;
}

bool package_load(int package) { return ambient_spawn_info_load(package); }

bool package_unload(int package) {
  ambient_spawn_info_read(nullptr, package);
  ambient_spawn_info_set_package(-1);
  return true;
}

bool world_load(int) {
  navpoint_regions_clear();
  ambient_viewer_reset();
  ambient_spawn_locks_reset();
  ambient_prop_effects_clear();
  ambient_spawn_types_collect();
  timestamp_set(g_walk_timer, 0);
  return true;
}

// MINIMAL: the ambient population manager is not built: the hub's frame hook takes the viewer's
// snapshot every frame and refreshes the walking distances every 375 ms (the manager's timer runs
// 250 to 500 ms).
bool frame(int) {
  ambient_prop_effects_update();
  ambient_viewer_update();
  if (!timestamp_valid(g_walk_timer) || timestamp_elapsed(g_walk_timer)) {
    walk_distances_update();
    timestamp_set(g_walk_timer, WALK_DISTANCES_MS);
  }
  return true;
}

object_handle node_prop_create(const char* prop_type, const vector3& position, const matrix33& orientation) {
  const object* made = ambient_prop_create(ambient_prop_find(prop_type), position, orientation);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

bool behavior_choose(human* h, int list) { return ambient_behavior_apply(h, list); }

// An npc by handle ("0x..." or decimal), else the first npc of the character type of that name.
npc* npc_named(const char* text) {
  if (!text) return nullptr;
  char* end = nullptr;
  const unsigned long number = strtoul(text, &end, 0);
  if (end && *end == '\0' && end != text) return npc_from_handle(static_cast<object_handle>(number));
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; w.objects && i < humans.count; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    if (n && n->info && n->info->name && strcasecmp(n->info->name, text) == 0) return n;
  }
  return nullptr;
}

void give_command() {
  npc* n = npc_named(console_arg(0));
  const amb_prop_info* kind = ambient_prop_find(console_arg(1));
  if (console_current_mode() != console_mode::run || console_arg_count() != 2 || !n || !kind) {
    msg_set("%s",
            "Usage: ambient_prop_give NPC KIND\nPuts a new prop of the kind (its item's name) into the hand of "
            "the npc (a handle or the first of a character type).\n");
    return;
  }
  if (!human_give_ambient_prop(kind, n)) {
    msg_set("ambient_prop_give: %s\n", thread_scratch_text());
    return;
  }
  const object* held = human_get_ambient_prop_item(n);
  msg_set("ambient_prop_give: 0x%08x holds 0x%08x\n", n->handle, held ? held->handle : OBJECT_HANDLE_NONE);
}

void drop_command() {
  npc* n = npc_named(console_arg(0));
  if (console_current_mode() != console_mode::run || !n) {
    msg_set("%s", "Usage: ambient_prop_drop NPC\nThe npc lets its ambient prop go.\n");
    return;
  }
  ambient_prop_drop(n, false);
  msg_set("ambient_prop_drop: 0x%08x\n", n->handle);
}

bool commands_register() {
  return (console_find("ambient_prop_give") ||
          console_command_create("ambient_prop_give", "ambient_prop_give NPC KIND", 0, give_command)) &&
         (console_find("ambient_prop_drop") ||
          console_command_create("ambient_prop_drop", "ambient_prop_drop NPC", 0, drop_command));
}

}  // namespace

bool ambient_population_wiring_install() {
  character_world_state_services& characters = character_world_state_services_get();
  characters.ambient_prop_states = ambient_prop_states;
  characters.ambient_prop_attach = ambient_prop_attach;
  characters.ambient_prop_drop = ambient_prop_drop;
  characters.ambient_behavior_choose = behavior_choose;
  level_node_hooks_get().ambient_prop_create = node_prop_create;
  level_region_hooks_get().ambient_behavior_find = ambient_behavior_find;
  static const bool hooks = gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "ambient spawn info", package_load) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "ambient spawn info", package_unload) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "ambient population", world_load) &&
                            gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "ambient props and viewer", frame) &&
                            commands_register();
  // The tables name the items, effects and spawn groups: after the spawn groups' step.
  return hooks &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "ambient tables", tables_step);
}
