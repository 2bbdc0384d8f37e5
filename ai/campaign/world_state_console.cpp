/*
 * Turns console text into calls on the campaign's alert, morale, orders and squad tracker code. A
 * handler that reads arguments reports a bad one with msg_set and returns before changing
 * anything; otherwise it makes the call at once and keeps no state of its own.
 * world_state_console_register ties the names to the handlers.
 */
#include "ai/campaign/world_state_console.h"

#include <cstdlib>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/continuous_support.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/squad_tracker.h"
#include "base/console.h"
#include "base/message.h"
#include "world/console_objects.h"
#include "world/districts.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace {

bool float_arg(int index, float* out) {
  if (console_arg_float(index, out)) return true;
  msg_set("a number is needed");
  return false;
}

void alert_level_command() {
  const char* word = console_arg(0);
  int level = alert_level_from_name(word);
  float number = 0.0f;
  if (level < 0 && console_arg_float(0, &number)) level = static_cast<int>(number);
  if (level < 0 || level >= ALERT_LEVEL_COUNT) {
    msg_set("alert_level: a level 0..3 or green, yellow, orange, red");
    return;
  }
  alert_value_set_to_level(level);
}

void alert_value_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) alert_value_set(v);
}

void alert_bounds_command() {
  float a = 0.0f, b = 0.0f;
  // Both numbers are read before the bounds are set, so a bad second one leaves the old bounds in
  // force.
  if (float_arg(0, &a) && float_arg(1, &b)) alert_bounds_set(static_cast<int>(a), static_cast<int>(b));
}

void morale_change_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) morale_change(v, DISTRICT_NONE, nullptr, nullptr);
}

void control_change_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) viz_control_change(v, DISTRICT_NONE, nullptr, nullptr);
}

// The switch goes on; a value given becomes the temporary morale.
void temporary_start_command() {
  float v = 0.0f;
  // The optional value is checked before the switch goes on, so a mistyped number does not start
  // temporary morale.
  if (console_arg(0) && !float_arg(0, &v)) return;
  temporary_morale_start();
  if (console_arg(0)) temporary_morale_set(v);
}

void morale_offset_command() {
  float v = 0.0f;
  if (float_arg(0, &v)) morale_offset_set(v);
}

// The mission scripts' orders functions: new default orders of the kind for the squad, aimed at
// the target.
void squad_orders_command(int kind) {
  object_squad* s = squad_from_object(console_arg_object(0));
  object* target = console_arg_object(1);
  if (!s || !target) {
    msg_set("orders: a squad handle and a target handle (or \"player\") are needed");
    return;
  }
  orders_info info;
  info.kind = kind;
  info.team = squad_get_team(s);
  info.position = target->position;
  info.target = target->handle;
  const int32_t id = orders_create(info);
  if (id == -1) {
    msg_set("orders: no orders could be made (the pool is full or the target stands at the origin)");
    return;
  }
  // Reached only with a valid id, so a failed create leaves the squad's earlier default orders
  // alone.
  squad_set_default_orders(s, id);
  // A node under continuous support sends its next squads with these orders.
  support_set_orders(object_from_handle(s->node_handle), target->handle, kind, id);
}

void orders_attack_command() { squad_orders_command(ORDERS_KIND_ATTACK); }
void orders_defend_command() { squad_orders_command(ORDERS_KIND_DEFEND); }
void orders_patrol_command() { squad_orders_command(ORDERS_KIND_PATROL); }

// A squad of the definition kept around the anchor by a tracker (the activities' and the
// reinforcements' way of keeping a squad, until they land).
void squad_track_command() {
  const char* definition = console_arg(0);
  object* anchor = console_arg_object(1);
  float ahead = 40.0f;
  // Without a third argument the distance stays 40. The arguments are positional, so
  // release_on_loss is read only from the fourth place and needs a distance before it.
  if (console_arg(2) && !float_arg(2, &ahead)) return;
  const char* loss = console_arg(3);
  if (!definition || !anchor) {
    msg_set("squad_track: a squad definition and an anchor handle (or \"player\") are needed");
    return;
  }
  // The comparison is exact and case-sensitive; another word in that place counts as not given.
  squad_trackers_console_spawn(definition, anchor->handle, ahead, loss && strcmp(loss, "release_on_loss") == 0);
}

}  // namespace

bool world_state_console_register() {
  struct command {
    const char* name;
    const char* help;
    console_handler handler;
    uint32_t flags;
  };
  // The world's numbers may be set by a mission script's console line; the orders and trackers
  // may not.
  constexpr uint32_t SCRIPT = CONSOLE_SCRIPT_SAFE;
  // Commands without arguments to parse name the alert or morale function directly as their
  // handler.
  static const command commands[] = {
      {"alert_level", "alert_level LEVEL (0..3 or a colour)", alert_level_command, SCRIPT},
      {"alert_value", "alert_value VALUE", alert_value_command, SCRIPT},
      {"alert_bounds", "alert_bounds MIN_LEVEL MAX_LEVEL", alert_bounds_command, SCRIPT},
      {"alert_bounds_reset", "alert_bounds_reset", alert_bounds_reset, SCRIPT},
      {"morale_change", "morale_change AMOUNT", morale_change_command, SCRIPT},
      {"viz_control_change", "viz_control_change AMOUNT", control_change_command, SCRIPT},
      {"temporary_morale_start", "temporary_morale_start [VALUE]", temporary_start_command, SCRIPT},
      {"temporary_morale_end", "temporary_morale_end", temporary_morale_end, SCRIPT},
      {"morale_offset", "morale_offset VALUE", morale_offset_command, SCRIPT},
      {"orders_attack", "orders_attack SQUAD TARGET", orders_attack_command, 0},
      {"orders_defend", "orders_defend SQUAD TARGET", orders_defend_command, 0},
      {"orders_patrol", "orders_patrol SQUAD PATROL", orders_patrol_command, 0},
      {"squad_track", "squad_track DEFINITION ANCHOR [AHEAD] [release_on_loss]", squad_track_command, 0},
  };
  // Names already known are skipped, which lets the function be called again. The first failed
  // creation ends the loop with false; commands created before it stay, and a later call goes on
  // from there.
  for (const command& c : commands)
    if (!console_find(c.name) && !console_command_create(c.name, c.help, c.flags, c.handler)) return false;
  return true;
}
