/*
 * Console handlers that turn typed arguments into calls on the captive, custom-behaviour and
 * terrorize code. A handler checks its arguments, resolves the character or object they name,
 * makes one request and writes the outcome to the message buffer. Commands about a character go
 * through behaviour_console_npc, the terrorize commands check the console mode and argument count
 * themselves. Nothing is kept here between calls: the state lives on the character, the squad, the
 * spawn node or in terrorize.cpp. The commands exist once scripted_console_register has run.
 */
#include "ai/behaviours/scripted_console.h"

#include <strings.h>

#include "ai/behaviours/behaviour_console.h"
#include "ai/behaviours/captives.h"
#include "ai/behaviours/custom_behaviour.h"
#include "ai/behaviours/lookout_saboteur.h"
#include "ai/behaviours/scripted_steps.h"
#include "ai/behaviours/story_characters.h"
#include "ai/behaviours/terrorize.h"
#include "ai/npc_ai_info.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/world.h"

namespace {

constexpr long long DISTANCE_MAX = 1000;  // metres a lookout's give-up distance may reach

// The object the argument names, or null with the usage in the message buffer.
object* object_argument(int index, const char* usage) {
  object* o = behaviour_console_object(console_arg(index));
  // The message is complete as written, so callers simply return on null and must not set another
  // over it. A missing argument is shown as empty quotes.
  if (!o) msg_set("%s: no object \"%s\"\n", usage, console_arg(index) ? console_arg(index) : "");
  return o;
}

void spawn_trapped_command() {
  const char* usage = "spawn_trapped_npc NPC [JAIL]";
  npc* n = behaviour_console_npc(usage, 1, true);
  if (!n) return;
  // The word is optional and compared without case: "JAIL" and "jail" both count, any other second
  // argument is treated as if it were absent.
  const bool jail = console_arg(1) && strcasecmp(console_arg(1), "jail") == 0;
  behaviour_console_answer("spawn_trapped_npc", captive_trap(n, jail));
}

void free_trapped_command() {
  npc* n = behaviour_console_npc("player_free_trapped_npc NPC", 1);
  if (n) behaviour_console_answer("player_free_trapped_npc", captive_free_trapped(n));
}

void lookout_command() {
  const char* usage = "spawn_vururedo_lookout NPC NAVPOINT DISTANCE";
  npc* n = behaviour_console_npc(usage, 3, true);
  if (!n) return;
  object* post = object_argument(1, usage);
  long long distance = 0;
  if (!post) return;
  // Both ends are allowed: 0 and 1000 pass, -1 and 1001 give the usage text. The bound also
  // guarantees that the narrowing cast to int32_t below loses nothing.
  if (!behaviour_console_number(console_arg(2), &distance) || distance < 0 || distance > DISTANCE_MAX) {
    msg_set("Usage: %s (a distance of 0 to %lld m)\n", usage, DISTANCE_MAX);
    return;
  }
  n->human_flags[0] |= HUMAN_F0_PROTECTED;
  scripted_mark(n, SCRIPTED_MARK_LOOKOUT, true);
  behaviour_console_answer("spawn_vururedo_lookout", custom_behaviour_assign(n, CUSTOM_KIND_LOOKOUT, post->handle,
                                                                             static_cast<int32_t>(distance), -1));
}

void saboteur_command() {
  const char* usage = "spawn_saboteur NPC NAVPOINT";
  npc* n = behaviour_console_npc(usage, 2, true);
  if (!n) return;
  object* site = object_argument(1, usage);
  if (!site) return;
  // The bomb is added only when saboteur_bomb reports none, so repeating the command on the same
  // character does not stack bombs. If it cannot be added, the command answers false before the
  // icon flag, the mark or the behaviour is set.
  if (!saboteur_bomb(n, nullptr) && !inventory_add_weapon_by_name(SABOTEUR_BOMB_ITEM, n, 1, -1, -1, false, false)) {
    behaviour_console_answer("spawn_saboteur", false);
    return;
  }
  // MINIMAL: the map subsystem: the saboteur's map icon; the character's icon flag is set for its
  // removal.
  n->npc_flags[2] |= NPC_F2_MAP_ICON;
  scripted_mark(n, SCRIPTED_MARK_SABOTEUR, true);
  behaviour_console_answer("spawn_saboteur", custom_behaviour_assign(n, CUSTOM_KIND_PLANT_BOMB, site->handle, -1, -1));
}

void wounded_follow_command() {
  npc* n = behaviour_console_npc("custom_action_wounded_follow NPC", 1);
  // This behaviour is assigned without a target object, unlike the lookout and the saboteur, which
  // pass the handle of the place named in their second argument.
  if (n)
    behaviour_console_answer("custom_action_wounded_follow",
                             custom_behaviour_assign(n, CUSTOM_KIND_FOLLOW_WOUNDED, OBJECT_HANDLE_NONE, -1, -1));
}

void tell_story_command() {
  npc* n = behaviour_console_npc("old_coot_tell_story NPC", 1);
  if (n)
    behaviour_console_answer("old_coot_tell_story",
                             custom_behaviour_assign(n, CUSTOM_KIND_OLD_COOT_RAMBLE, OBJECT_HANDLE_NONE, -1, -1));
}

void terrorize_command() {
  const char* usage = "orders_terrorize SQUAD PLACE";
  if (console_current_mode() != console_mode::run || console_arg_count() < 2) {
    msg_set("Usage: %s\n", usage);
    return;
  }
  object* squad = object_argument(0, usage);
  // The place is looked up only once the squad is found; otherwise a second failed lookup would
  // replace the message that names the missing squad.
  object* place = squad ? object_argument(1, usage) : nullptr;
  // terrorize_order_squad accepts only a squad with exactly one member, so a larger squad is
  // answered as a failure even when both names are right.
  if (place) behaviour_console_answer("orders_terrorize", terrorize_order_squad(squad->handle, place->handle));
}

void terrorize_spawn_command() {
  const char* usage = "orders_terrorize_spawn NODE";
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: %s\n", usage);
    return;
  }
  object* o = object_argument(0, usage);
  object_squad_spawn_node* node = o ? squad_spawn_node_from_object(o) : nullptr;
  // A node whose squad still exists is refused. A handle left from a squad that is gone resolves
  // to null and does not block a new spawn.
  if (!node || object_from_handle(node->squad)) {
    behaviour_console_answer("orders_terrorize_spawn", false);
    return;
  }
  // The spawn call takes no orders argument, so the kind is written to the node before it. Nothing
  // here puts the earlier default back.
  node->default_orders = ORDERS_KIND_TERRORIZE;
  const object_handle squad = squad_spawn_node_spawn(node, -1, 0);
  if (squad == OBJECT_HANDLE_NONE) {
    behaviour_console_answer("orders_terrorize_spawn", false);
    return;
  }
  msg_set("orders_terrorize_spawn: squad %u\n", static_cast<unsigned>(squad));
}

void attack_chance_command() {
  const char* usage = "orders_terrorize_attack_chance PERCENT";
  long long percent = 0;
  if (console_current_mode() != console_mode::run || !behaviour_console_number(console_arg(0), &percent)) {
    msg_set("Usage: %s\n", usage);
    return;
  }
  // Clamped while still a long long: -5 becomes 0 and 150 becomes 100. Casting first would wrap
  // large input, for example 4294967297 to 1, and let it pass as a valid percentage. The value is
  // shared by all attackers; those already at work meet it at their next roll.
  terrorize_set_attack_chance(percent < 0 ? 0 : percent > 100 ? 100 : static_cast<int32_t>(percent));
  msg_set("orders_terrorize_attack_chance: %d\n", terrorize_attack_chance());
}

}  // namespace

bool scripted_console_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
  };
  static const command commands[] = {
      {"spawn_trapped_npc", "spawn_trapped_npc NPC [JAIL]", spawn_trapped_command},
      {"player_free_trapped_npc", "player_free_trapped_npc NPC", free_trapped_command},
      {"spawn_vururedo_lookout", "spawn_vururedo_lookout NPC NAVPOINT DISTANCE", lookout_command},
      {"spawn_saboteur", "spawn_saboteur NPC NAVPOINT", saboteur_command},
      {"custom_action_wounded_follow", "custom_action_wounded_follow NPC", wounded_follow_command},
      {"old_coot_tell_story", "old_coot_tell_story NPC", tell_story_command},
      {"orders_terrorize", "orders_terrorize SQUAD PLACE", terrorize_command},
      {"orders_terrorize_spawn", "orders_terrorize_spawn NODE", terrorize_spawn_command},
      {"orders_terrorize_attack_chance", "orders_terrorize_attack_chance PERCENT", attack_chance_command},
  };
  // Names that already exist are skipped, so a call after a partial failure carries on with the
  // missing ones. The first command that cannot be created ends the loop, and those created before
  // it stay registered.
  for (const command& c : commands)
    if (!console_find(c.name) && !console_command_create(c.name, c.help, 0, c.handler)) return false;
  return true;
}
