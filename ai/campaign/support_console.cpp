/*
 * Turns typed console words into calls on the continuous support and tank attack functions. The
 * handlers read their arguments through object_arg, report bad input with msg_set and bring
 * numbers into range before passing them on. They keep no state of their own.
 * support_console_register must run before the commands can be typed.
 */
#include "ai/campaign/support_console.h"

#include <algorithm>
#include <cstdlib>

#include "ai/campaign/continuous_support.h"
#include "ai/campaign/tank_attacks.h"
#include "base/console.h"
#include "base/message.h"
#include "destruction/destruction_console.h"
#include "destruction/zvk_mover.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr float SUPPORT_DELAY_MAX_S = 2000000.0f;  // keeps the delay in milliseconds within 32 bits

// A handle argument in C form (0x...), else a building of that name; null for neither.
object* object_arg(int index) {
  const char* word = console_arg(index);
  if (!word) return nullptr;
  char* end = nullptr;
  // Base 0 also takes plain decimal and octal with a leading 0. The number must fill the whole
  // word, so "12_tower" is looked up as a name, while "12" is taken as a handle and not tried as a
  // name.
  const unsigned long h = strtoul(word, &end, 0);
  if (end != word && *end == 0) return object_from_handle(static_cast<object_handle>(h));
  return destruction_building_named(word);
}

// The node's current squad, when its squad slot holds a squad object.
object_squad* node_squad(const object_squad_spawn_node* node) { return squad_from_handle(node->squad); }

void support_start_command() {
  const int n = console_arg_count();
  float seconds = 0.0f;
  if (n < 2 || !console_arg_float(n - 1, &seconds)) {
    msg_set("continuous_support_start: squad spawn nodes and a delay in seconds are needed");
    return;
  }
  // The clamp comes before the conversion: 2.5 becomes 2500 ms, and the limit becomes
  // 2,000,000,000, still under the 32-bit maximum of 2,147,483,647.
  const int32_t delay = static_cast<int32_t>(std::clamp(seconds, 0.0f, SUPPORT_DELAY_MAX_S) * 1000.0f);
  for (int i = 0; i < n - 1; ++i) {
    object_squad_spawn_node* node = squad_spawn_node_from_object(object_arg(i));
    if (!node) {
      msg_set("continuous_support_start: \"%s\" is no squad spawn node", console_arg(i));
      // A bad node is reported and skipped; the others on the line are still started.
      continue;
    }
    support_start(node_squad(node), node, delay);
  }
}

void support_update_command() {
  object* node = object_arg(0);
  object* region = object_arg(1);
  float metres = 0.0f;
  if (!node || !console_arg_float(2, &metres)) {
    msg_set("continuous_support_update: a node, a region (or none) and a distance in metres are needed");
    return;
  }
  // The word "none" has no special handling: a region word that resolves to no object gives the
  // empty handle. A negative distance becomes 0.
  support_set_region(node, region ? region->handle : OBJECT_HANDLE_NONE, std::max(metres, 0.0f));
}

void support_end_command() {
  object* node = object_arg(0);
  if (!node) {
    msg_set("continuous_support_end: a managed node is needed");
    return;
  }
  support_stop(node->handle);
}

void attack_buildings_command() {
  float count = 0.0f;
  if (!console_arg_float(0, &count)) {
    msg_set("attack_buildings: a number of squads and the buildings are needed");
    return;
  }
  object* buildings[TANK_BUILDINGS_MAX] = {};
  int listed = 0;
  for (int i = 1; i < console_arg_count() && listed < TANK_BUILDINGS_MAX; ++i) {
    object* b = object_arg(i);
    if (!b) {
      msg_set("attack_buildings: no building \"%s\"", console_arg(i));
      continue;
    }
    // Unknown names leave no gap, which matters because tank_attack_buildings stops at the first
    // null entry. Names beyond TANK_BUILDINGS_MAX are not read.
    buildings[listed++] = b;
  }
  // The squad pool bounds any useful count.
  const int squads = static_cast<int>(std::clamp(count, 0.0f, static_cast<float>(SQUAD_CAPACITY)));
  // The fraction is cut off, so 2.9 asks for 2 squads and 0.5 for none.
  const int sent = tank_attack_buildings(squads, buildings, listed);
  // With nothing sent no message is set here, so a reason given by tank_attack_spawn is not
  // overwritten.
  if (sent > 0) msg_set("attack_buildings: %d tank squads sent, %d orders listed", sent, tank_orders_count());
}

}  // namespace

bool support_console_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
  };
  static const command commands[] = {
      {"continuous_support_start", "continuous_support_start NODE... DELAY_SECONDS", support_start_command},
      {"continuous_support_update", "continuous_support_update NODE REGION|none DISTANCE", support_update_command},
      {"continuous_support_end", "continuous_support_end NODE", support_end_command},
      {"attack_buildings", "attack_buildings N BUILDING...", attack_buildings_command},
  };
  for (const command& c : commands)
    if (!console_find(c.name) && !console_command_create(c.name, c.help, 0, c.handler)) return false;
  return true;
}
