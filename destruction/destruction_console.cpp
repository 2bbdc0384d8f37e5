#include "destruction/destruction_console.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/console.h"
#include "base/geometry.h"
#include "base/message.h"
#include "destruction/chunk_registry.h"
#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "destruction/zvk_mover.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr float EXPLODE_AT_REACH = 50.0f;  // a point farther than this from every building hits none
constexpr int EXPLODE_AT_OWNER_ARG = 5;    // after X Y Z, the explosion and the scale

zvk_mover* as_building(object* obj) {
  if (!obj || std::strcmp(obj->get_class_name(), "zvk_mover") != 0) return nullptr;
  return static_cast<zvk_mover*>(obj);
}

}  // namespace

zvk_mover* destruction_building_named(const char* name) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  for (int i = 0; i < list.count; ++i) {
    zvk_mover* mover = as_building(w.objects[list.items[i]]);
    if (!mover || mover->is_being_destroyed() || (mover->mover_flags & MOVER_DEBRIS)) continue;
    const char* instance = chunk_instance_name(mover->chunk, mover->object_key);
    if (strcasecmp(mover->chunk_name, name) == 0 || (instance && strcasecmp(instance, name) == 0)) return mover;
  }
  return nullptr;
}

namespace {

// The building whose world box lies nearest to the point, within the reach.
zvk_mover* building_nearest(const vector3& point) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_MOVER];
  zvk_mover* best = nullptr;
  float best_d2 = EXPLODE_AT_REACH * EXPLODE_AT_REACH;
  for (int i = 0; i < list.count; ++i) {
    zvk_mover* mover = as_building(w.objects[list.items[i]]);
    if (!mover) continue;
    bbox box;
    mover->get_world_bbox(&box.min, &box.max);
    const float d2 = bbox_distance_squared(box.min, box.max, point);
    if (d2 <= best_d2) best = mover, best_d2 = d2;
  }
  return best;
}

// The explosion (by name, else the one of id 0) and its scale from the arguments at `first`.
bool explosion_arguments(int first, const explosion_info** row, int* info, float* scale) {
  *row = nullptr;
  *info = 0;
  *scale = 1.0f;
  if (const char* name = console_arg(first)) {
    *row = world_effect_hooks_get().explosion_from_name(name);
    if (!*row || (*row)->id == 255) {
      msg_set("No explosion named \"%s\"\n", name);
      return false;
    }
    *info = (*row)->id;
  }
  if (console_arg(first + 1) && (!console_arg_float(first + 1, scale) || *scale <= 0.0f)) {
    msg_set("The scale must be a positive number\n");
    return false;
  }
  return true;
}

// Through the explosion queue, as the game's explosions go; a scaled one (a debugging aid the
// table's rows lack), or one without a named row, goes to the building's destruction queue
// directly.
// `owner` (or null) is held responsible: the characters that hear it react to its owner.
void queue_explosion(zvk_mover* building, const vector3& position, const explosion_info* row, int info, float scale,
                     object* owner = nullptr) {
  const vector3 up{0.0f, 1.0f, 0.0f};
  bool queued = false;
  if (row && scale == 1.0f) {
    queued = explosion_create(row, nullptr, owner, position, &up, -1, false, matrix33());
    if (!queued) msg_set("The explosion queue refused the explosion\n");
  } else {
    // A refused request leaves the queue's reason in the buffer.
    queued = destruction_queue_add_explosion(building->handle, owner ? owner->handle : OBJECT_HANDLE_NONE, info, scale,
                                             position, up, false);
  }
  if (queued)
    msg_set("Explosion queued at %.2f %.2f %.2f on \"%s\"\n", position.x, position.y, position.z, building->chunk_name);
}

void explode_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: explode BUILDING [EXPLOSION] [SCALE]\nAn explosion at the centre of the named building.\n");
    return;
  }
  zvk_mover* building = destruction_building_named(console_arg(0));
  const explosion_info* row = nullptr;
  int info = 0;
  float scale = 1.0f;
  if (!building) {
    msg_set("No building named \"%s\" is loaded\n", console_arg(0));
    return;
  }
  if (!explosion_arguments(1, &row, &info, &scale)) return;
  bbox box;
  building->get_world_bbox(&box.min, &box.max);
  queue_explosion(building, (box.min + box.max) * 0.5f, row, info, scale);
}

void explode_at_command() {
  vector3 at;
  if (console_current_mode() != console_mode::run || console_arg_count() < 3 || !console_arg_point(0, &at)) {
    msg_set(
        "Usage: explode_at X Y Z [EXPLOSION] [SCALE] [player]\nAn explosion at a point, on the nearest building; "
        "with \"player\" the local player set it off, so the characters that hear it react to him.\n");
    return;
  }
  const explosion_info* row = nullptr;
  int info = 0;
  float scale = 1.0f;
  if (!explosion_arguments(3, &row, &info, &scale)) return;
  object* owner = nullptr;
  if (const char* word = console_arg(EXPLODE_AT_OWNER_ARG)) {
    owner = strcasecmp(word, "player") == 0 ? object_from_handle(local_player_handle()) : nullptr;
    if (!owner) {
      msg_set("The charge's owner must be \"player\" while a local player exists\n");
      return;
    }
  }
  zvk_mover* building = building_nearest(at);
  if (!building) {
    msg_set("No building within %g m of the point\n", EXPLODE_AT_REACH);
    return;
  }
  queue_explosion(building, at, row, info, scale, owner);
}

}  // namespace

bool destruction_console_register() {
  if (!console_find("explode") &&
      !console_command_create("explode", "explode BUILDING [EXPLOSION] [SCALE]", 0, explode_command))
    return false;
  return console_find("explode_at") ||
         console_command_create("explode_at", "explode_at X Y Z [EXPLOSION] [SCALE] [player]", 0, explode_at_command);
}
