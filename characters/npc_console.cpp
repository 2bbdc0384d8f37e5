#include "characters/npc_console.h"

#include "base/console.h"
#include "base/matrix.h"
#include "base/message.h"
#include "characters/character_table.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "world/console_objects.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

bool read_place(vector3* at) { return console_arg_point(1, at); }

// Puts the character at the point facing the heading in degrees.
void place_facing(npc* n, const vector3& at, float heading) {
  constexpr float DEGREES = 3.14159265f / 180.0f;
  human_place(n, at, matrix33_make_euler(0.0f, 0.0f, heading * DEGREES));
}

// npc_place TYPE X Y Z [HEADING [NAME]]: one character of the type made at the point as a zone
// file's "npc" object is (no spawn request, so nobody despawns it), facing the heading in degrees,
// under the object name NAME when given (the console's NPC words find it by that name).
void npc_place_command() {
  const int n = console_arg_count();
  vector3 at;
  float heading = 0.0f;
  const character_info* type = n >= 1 ? character_info_find(console_arg(0)) : nullptr;
  if (console_current_mode() != console_mode::run || n < 4 || n > 6 || !read_place(&at) ||
      (n >= 5 && !console_arg_float(4, &heading))) {
    msg_set("%s",
            "Usage: npc_place TYPE X Y Z [HEADING [NAME]]\nPlaces one character of the type (heading in degrees), "
            "named NAME when given.\n");
    return;
  }
  if (!type) {
    msg_set("No character type is named \"%s\"\n", console_arg(0));
    return;
  }
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(type->name, &block, pk_npc_type);
  if (n == 6) prop_block_add_string(console_arg(5), &block, pk_display_name);
  object* made = object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  npc* placed = npc_from_handle(made ? made->handle : OBJECT_HANDLE_NONE);
  if (!placed) {
    msg_set("npc_place: %s\n", made ? "not a character" : thread_scratch_text());
    return;
  }
  place_facing(placed, at, heading);
  msg_set("npc_place: %s at %.2f %.2f %.2f\n", type->name, placed->position.x, placed->position.y, placed->position.z);
}

// npc_move CHARACTER X Y Z [HEADING]: puts a character that exists (its handle, 0x...) at the point,
// facing the heading in degrees: a scene's script keeps a zone file's character where its story
// needs it (the demo guard beside the player start, where he stood before his post moved).
void npc_move_command() {
  const int n = console_arg_count();
  vector3 at;
  float heading = 0.0f;
  if (console_current_mode() != console_mode::run || (n != 4 && n != 5) || !read_place(&at) ||
      (n == 5 && !console_arg_float(4, &heading))) {
    msg_set("%s", "Usage: npc_move CHARACTER X Y Z [HEADING]\nPuts the character at the point (heading in degrees).\n");
    return;
  }
  const object* named = console_arg_object(0);
  npc* moved = npc_from_handle(named ? named->handle : OBJECT_HANDLE_NONE);
  if (!moved) {
    msg_set("npc_move: \"%s\" names no character\n", console_arg(0));
    return;
  }
  place_facing(moved, at, heading);
  msg_set("npc_move: 0x%x at %.2f %.2f %.2f\n", moved->handle, moved->position.x, moved->position.y, moved->position.z);
}

}  // namespace

bool npc_console_register() {
  return (console_find("npc_place") ||
          console_command_create("npc_place", "npc_place TYPE X Y Z [HEADING [NAME]]", 0, npc_place_command)) &&
         (console_find("npc_move") ||
          console_command_create("npc_move", "npc_move CHARACTER X Y Z [HEADING]", 0, npc_move_command));
}
