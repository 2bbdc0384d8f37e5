#include "world/level_objects/squad_console.h"

#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/matrix.h"
#include "base/message.h"
#include "world/console_objects.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// squad_place DEFINITION X Y Z HEADING defend|patrol TARGET: a squad of the definition made at the
// point (heading in degrees) with orders to defend the target object or walk the target patrol, as
// a squad spawn node under that object would make it; its members come when it is near the player
// (the scenes' stand-in for the mission scripts' squad spawns, which take a node of the zone).
void squad_place_command() {
  const squad_definition* d = console_arg(0) ? squad_definition_from_name(console_arg(0)) : nullptr;
  vector3 at;
  float heading = 0.0f;
  const char* kind_word = console_arg(5);
  object* target = console_arg_object(6);
  const bool defend = kind_word && strcmp(kind_word, "defend") == 0;
  const bool patrol = kind_word && strcmp(kind_word, "patrol") == 0;
  if (console_arg_count() != 7 || !d || !console_arg_point(1, &at) || !console_arg_float(4, &heading) ||
      !(defend || patrol) || !target) {
    msg_set("%s",
            "Usage: squad_place DEFINITION X Y Z HEADING defend|patrol TARGET\n"
            "Makes a squad of the definition with orders on the target object's handle.\n");
    return;
  }
  constexpr float DEGREES = 3.14159265f / 180.0f;
  squad_spawn_info info;
  info.definition = d;
  info.position = at;
  info.orientation = matrix33_make_euler(0.0f, 0.0f, heading * DEGREES);
  info.orders.kind = defend ? ORDERS_KIND_DEFEND : ORDERS_KIND_PATROL;
  info.orders.team = d->team;
  info.orders.target = target->handle;
  info.orders.position = defend ? at : target->position;
  if (squad_spawn_request_run(&info) != 0 || info.orders_id == -1) {
    if (object_squad* s = squad_from_handle(info.squad)) squad_release_members(s, 0, OBJECT_HANDLE_NONE, true);
    msg_set("squad_place: the squad could not be made: %s\n", thread_scratch_text());
    return;
  }
  msg_set("squad_place: squad 0x%08x with orders %d\n", info.squad, info.orders_id);
}

}  // namespace

bool squad_console_register() {
  return console_find("squad_place") ||
         console_command_create("squad_place", "squad_place DEFINITION X Y Z HEADING defend|patrol TARGET", 0,
                                squad_place_command);
}
