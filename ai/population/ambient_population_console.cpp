/*
 * Adds the console's window on the ambient population: a report, a traffic switch, two mission
 * target locks, and giving and dropping props. Each command reads its arguments, refuses with a
 * usage text when they are unusable or the console is not in run mode, then calls the population
 * or prop code and prints the outcome. The commands keep no state of their own, so a change lasts
 * as long as the called module keeps it.
 */
#include "ai/population/ambient_population_console.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_props.h"
#include "ai/population/ambient_spawn_info.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "world/world.h"

namespace {

// An npc by handle ("0x..." or decimal), else the first npc of the character type of that name.
npc* npc_named(const char* text) {
  // Callers pass console arguments straight in, so a missing one arrives here as null and means no
  // npc.
  if (!text) return nullptr;
  char* end = nullptr;
  const unsigned long number = strtoul(text, &end, 0);
  // Only text that is a number to its last character counts as a handle. "12" and "0x0c" both give
  // 12, while "12th" or an empty text falls through to the name search. Base 0 also reads a
  // leading zero as octal, so "010" is 8.
  if (end && *end == '\0' && end != text) return npc_from_handle(static_cast<object_handle>(number));
  world& w = world_main();
  const world_object_list& humans = w.type_lists[OBJECT_TYPE_HUMAN];
  // The list holds indexes into w.objects, so a world without objects must end the loop before the
  // first lookup.
  for (int i = 0; w.objects && i < humans.count; ++i) {
    npc* n = npc_from_handle(w.objects[humans.items[i]]->handle);
    // Humans that are not npcs come back null and are passed over, as are characters without a
    // type name.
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
  // The item is looked up again through the npc, so the printed handle shows what really hangs on
  // it rather than what was asked for.
  msg_set("ambient_prop_give: 0x%08x holds 0x%08x\n", n->handle, held ? held->handle : OBJECT_HANDLE_NONE);
}

void drop_command() {
  npc* n = npc_named(console_arg(0));
  if (console_current_mode() != console_mode::run || !n) {
    msg_set("%s", "Usage: ambient_prop_drop NPC\nThe npc lets its ambient prop go.\n");
    return;
  }
  // With false the item normally stays in the world, but a kind marked delete-on-exit is still
  // destroyed by the drop.
  ambient_prop_drop(n, false);
  msg_set("ambient_prop_drop: 0x%08x\n", n->handle);
}

void stats_command() {
  if (console_current_mode() != console_mode::run) return;
  const ambient_spawn_info* here = ambient_spawn_info_current();
  const ambient_population_counts& c = ambient_population_counts_get();
  char types[256] = {};
  int n = 0;
  const fixed_array<const character_info*>& current = ambient_current_types();
  // The last 40 bytes are kept as a margin, so the remaining size passed to snprintf is always
  // positive. snprintf returns the length it wanted, not what fitted: a very long name may push n
  // past the buffer, and the loop then ends before n is used as an offset again.
  for (int i = 0; i < current.count && n < static_cast<int>(sizeof types) - 40; ++i)
    n += snprintf(types + n, sizeof types - n, "%s%s", n ? "," : "", current.items[i]->name);
  msg_set(
      "ambient_stats: district %s; pedestrians %d live, target %d; cars %d live, target %d; spawned %d pedestrians, "
      "%d cars; %d despawn requests; types %s; %d retiring, %d vehicle types%s%s\n",
      here && here->name ? here->name : "none", ambient_peds_live(), ambient_ped_target(here), ambient_cars_live(),
      ambient_vehicle_target(here), c.peds_spawned, c.cars_spawned, c.despawn_requests, n ? types : "none",
      ambient_retiring_types().count, ambient_vehicle_types().count,
      ambient_vehicles_disabled() ? "; ambient vehicles disabled" : "",
      ambient_population_enabled() ? "" : "; switched off");
}

// A whole number in [lo, hi] or -1.
int number_in(const char* text, int lo, int hi) {
  // Callers use ranges that start at 0, so -1 can stand for missing text, trailing characters and
  // out-of-range values alike: with 0..3, "2" gives 2, while "2x", "4" and "-1" give -1.
  if (!text) return -1;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  return end != text && *end == '\0' && v >= lo && v <= hi ? static_cast<int>(v) : -1;
}

void vehicles_disabled_command() {
  const int on = number_in(console_arg(0), 0, 1);
  if (console_current_mode() != console_mode::run || console_arg_count() != 1 || on < 0) {
    msg_set("%s",
            "Usage: ambient_vehicles_disabled 0|1\nSwitches the ambient traffic and its preloads off (1) or on "
            "(0) until the next world load or mission end.\n");
    return;
  }
  ambient_vehicles_set_disabled(on == 1);
  msg_set("ambient_vehicles_disabled: %d\n", on);
}

// ALERT: 0..3 or an alert level's name; DENSITY: "None", "Low", "Medium", "High" or 0..3; -1 unlocks.
bool lock_arguments(int* alert, int* density) {
  if (console_arg_count() != 2) return false;
  const char* a = console_arg(0);
  const char* d = console_arg(1);
  // Unlocking takes the exact text "-1" twice. It is tested first because number_in returns -1 for
  // a refusal too, and the final range test would turn the pair away.
  if (a && d && strcmp(a, "-1") == 0 && strcmp(d, "-1") == 0) {
    *alert = *density = -1;
    return true;
  }
  *alert = number_in(a, 0, 3);
  // A number is tried before a name, so "2" never reaches the name lookup. Whatever the lookup
  // returns still has to pass the 0..3 test at the end.
  if (*alert < 0 && a) *alert = alert_level_from_name(a);
  *density = number_in(d, 0, 3);
  if (*density < 0 && d) {
    // Only these four words are passed to ambient_density_from_name, so a misspelt density shows
    // the usage text whatever that function makes of unknown names.
    const bool word = strcasecmp(d, "None") == 0 || strcasecmp(d, "Low") == 0 || strcasecmp(d, "Medium") == 0 ||
                      strcasecmp(d, "High") == 0;
    *density = word ? ambient_density_from_name(d) : -1;
  }
  return *alert >= 0 && *alert <= 3 && *density >= 0;
}

// Serves both lock commands. Console callbacks take no arguments, so the two small wrappers below
// supply the flag that picks the name, the wording and the target to lock.
void lock_command(bool vehicles) {
  int alert = -1, density = -1;
  const char* name = vehicles ? "mission_lock_veh_level" : "mission_lock_ped_level";
  if (console_current_mode() != console_mode::run || !lock_arguments(&alert, &density)) {
    msg_set(
        "Usage: %s ALERT DENSITY\nWhile a mission runs the ambient %s target is the one of the alert level "
        "(0..3) and density (None, Low, Medium, High); -1 -1 unlocks.\n",
        name, vehicles ? "vehicle" : "pedestrian");
    return;
  }
  if (vehicles)
    ambient_spawn_lock_vehicles(alert, density);
  else
    ambient_spawn_lock_peds(alert, density);
  msg_set("%s: alert %d density %d\n", name, alert, density);
}
void ped_lock_command() { lock_command(false); }
void veh_lock_command() { lock_command(true); }

bool command_add(const char* name, const char* usage, void (*run)()) {
  // A name already in the console counts as success, which is what makes repeated registration
  // harmless.
  return console_find(name) || console_command_create(name, usage, 0, run);
}

}  // namespace

// The chain stops at the first command that cannot be created and returns false, leaving the later
// ones unregistered. A further call finds those already made and goes on from there.
bool ambient_population_console_register() {
  return command_add("ambient_stats", "ambient_stats", stats_command) &&
         command_add("ambient_vehicles_disabled", "ambient_vehicles_disabled 0|1", vehicles_disabled_command) &&
         command_add("mission_lock_ped_level", "mission_lock_ped_level ALERT DENSITY", ped_lock_command) &&
         command_add("mission_lock_veh_level", "mission_lock_veh_level ALERT DENSITY", veh_lock_command) &&
         (console_find("ambient_prop_give") ||
          console_command_create("ambient_prop_give", "ambient_prop_give NPC KIND", 0, give_command)) &&
         (console_find("ambient_prop_drop") ||
          console_command_create("ambient_prop_drop", "ambient_prop_drop NPC", 0, drop_command));
}
