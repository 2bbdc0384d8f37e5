/*
 * Loads trigger regions from property blocks and tests the humans against them once per pass.
 * Loading goes through one set of readers, which the world-free block check shares, and then
 * derives the world box from the local box. The pass compares each human's place now with its
 * place in the previous frame, raises the enter and leave script events and hands kill regions on
 * to the kill hooks. It closes each region's turn by storing previous_position, which the next
 * pass relies on. Pool, class info and the cached mine explosion row are shared by the whole unit.
 */
#include "world/level_objects/trigger_region.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/match_state.h"
#include "base/message.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "world/effect_hooks.h"
#include "world/human_actor.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/level_objects/region_shapes.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"trigger_region", TRIGGER_REGION_TYPE, TRIGGER_REGION_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<trigger_region, TRIGGER_REGION_CAPACITY> g_pool("trigger_region");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The order in these three tables matters: read_name returns the index, and that index is used
// directly as the TRIGGER_SHAPE_, TRIGGER_REGION_ or TRIGGER_KILL_ constant. "sphere" at index 1
// is TRIGGER_SHAPE_SPHERE.
const char* const SHAPE_NAMES[] = {"box", "sphere"};
const char* const REGION_TYPE_NAMES[] = {"default", "kill human"};
const char* const KILL_TYPE_NAMES[] = {"cliff", "mine"};
struct flag_name {
  const char* name;
  uint32_t bit;
};
constexpr flag_name FLAG_NAMES[] = {{"not_in_mission", TRIGGER_NOT_IN_MISSION},
                                    {"not_in_activity", TRIGGER_NOT_IN_ACTIVITY}};

// Game mode 2 of a match blows the mine regions up; party game type 4 wrecks the vehicle instead.
constexpr int MATCH_MINE_EXPLOSION_MODE = 2;
constexpr int PARTY_WRECK_GAME_TYPE = 4;

// Filled at start-up, or by mine_explosion() on first use. While it is null, each use repeats the
// lookup.
const explosion_info* g_mine_explosion = nullptr;

// The index of a name in a fixed table (any case); `unknown` when absent from the table, `absent`
// when the block has no such text.
int32_t read_name(const prop_block* block, const prop_key& key, const char* const* names, int count, int32_t absent,
                  int32_t unknown) {
  char text[64];
  if (!level_object_read_string(block, key, text, sizeof text)) return absent;
  for (int i = 0; i < count; ++i)
    if (strcasecmp(text, names[i]) == 0) return i;
  return unknown;
}

// A list of flag names separated by spaces, commas or bars; unknown names are skipped.
uint32_t read_flags(const prop_block* block) {
  char text[256];
  if (!level_object_read_string(block, pk_trigger_flags, text, sizeof text)) return 0;
  uint32_t flags = 0;
  char* save = nullptr;
  // strtok_r cuts up the local copy in place, so the block's own text stays as it was.
  // "not_in_mission|not_in_activity" gives 0x1 | 0x2 = 0x3.
  for (char* word = strtok_r(text, " ,|", &save); word; word = strtok_r(nullptr, " ,|", &save))
    for (const flag_name& f : FLAG_NAMES)
      if (strcasecmp(word, f.name) == 0) flags |= f.bit;
  return flags;
}

// A region's values as read from a block, kept apart from the object so that the same reading
// works with no world object at all.
struct trigger_values {
  int32_t shape = TRIGGER_SHAPE_BOX;
  bbox box{};
  float radius = 0.0f;
  bool enabled = true;
  int32_t region_type = TRIGGER_REGION_DEFAULT;
  int32_t kill_type = TRIGGER_KILL_CLIFF;
  uint32_t flags = 0;
};

trigger_values read_values(const prop_block* block) {
  trigger_values v;
  v.shape = read_name(block, pk_trigger_shape, SHAPE_NAMES, 2, TRIGGER_SHAPE_BOX, TRIGGER_SHAPE_BOX);
  // A sphere takes its box from its radius: radius 5 gives a cube from -5 to 5 on each axis. Only
  // a sphere reads the radius; a box region keeps 0 and reads its corners instead.
  if (v.shape == TRIGGER_SHAPE_SPHERE) {
    level_object_read_float(block, pk_outer_radius, &v.radius);
    v.box = bbox{{-v.radius, -v.radius, -v.radius}, {v.radius, v.radius, v.radius}};
  } else {
    region_read_box(block, &v.box, false);
  }
  level_object_read_bool(block, pk_enabled, &v.enabled);
  v.region_type =
      read_name(block, pk_region_type, REGION_TYPE_NAMES, 2, TRIGGER_REGION_DEFAULT, TRIGGER_REGION_DEFAULT);
  // An unknown kill type becomes -1, unlike a missing one, which means cliff. With -1 neither
  // branch in kill_entering matches, so the human is killed with no weapon and no explosion.
  v.kill_type = read_name(block, pk_region_kill_type, KILL_TYPE_NAMES, 2, TRIGGER_KILL_CLIFF, -1);
  v.flags = read_flags(block);
  return v;
}

// The position is a parameter so that a caller can test the region where it stood before. The
// orientation is always the current one. The sphere compares squared distances, which saves a
// square root, and its surface counts as inside.
bool contains_at(const trigger_region* r, const vector3& at, const vector3& point) {
  if (r->shape == TRIGGER_SHAPE_SPHERE) return vector3_distance_squared(at, point) <= r->radius * r->radius;
  if (r->shape == TRIGGER_SHAPE_BOX) return region_box_contains(r->local_box, at, r->orientation, point);
  return false;
}

const explosion_info* mine_explosion() {
  if (!g_mine_explosion) g_mine_explosion = world_effect_hooks_get().explosion_from_name("mine_killzone");
  return g_mine_explosion;
}

// A kill region's death for a living human that entered.
void kill_entering(const trigger_region* r, object_handle human, const region_human& view) {
  level_region_hooks& hooks = level_region_hooks_get();
  const bool match = multi_match_active();
  int32_t weapon = -1;
  // The weapon index stays -1 outside a match. In a match it names the killzone that gets passed
  // along with the death.
  if (r->kill_type == TRIGGER_KILL_MINE) {
    if (match) weapon = hooks.weapon_index("mp_killzone_mine_kill");
    // Outside a match a mine always explodes; in a match it does so only in the one game mode. The
    // kill below follows either way and does not depend on the blast.
    if (!match || g_multi_match.game_mode == MATCH_MINE_EXPLOSION_MODE)
      hooks.explosion_queue(mine_explosion(), view.position, weapon);
  } else if (r->kill_type == TRIGGER_KILL_CLIFF && match) {
    weapon = hooks.weapon_index("mp_killzone_cliff_kill");
  }
  // Wrecking replaces the kill here: the human in the vehicle is not killed directly. On foot, the
  // same party game type falls through to human_kill.
  if (multi_party_mode_active() && multi_mode_current() == PARTY_WRECK_GAME_TYPE && view.vehicle != OBJECT_HANDLE_NONE)
    hooks.vehicle_wreck(view.vehicle);
  else
    hooks.human_kill(human, weapon);
}

void test_human(const trigger_region* r, object_handle human) {
  level_region_hooks& hooks = level_region_hooks_get();
  region_human view;
  // Without a view there are no positions to compare, so this human is skipped for the region.
  if (!hooks.human_view(human, &view)) return;
  const bool match = multi_match_active();
  const bool now = contains_at(r, r->position, view.position);
  // Old human position against old region position, so a region that moves over a standing human
  // counts as entered too. In a match this is always false.
  const bool before = !match && contains_at(r, r->previous_position, view.previous_position);
  const bool kills = r->region_type == TRIGGER_REGION_KILL_HUMAN;
  if (now && !before) {
    script_services_get().raise_event(SCRIPT_EVENT_ENTER_TRIGGER_REGION, human, r->handle);
    // The script event is raised on every machine, but in a match only the host carries out the
    // kill.
    if (kills && view.alive && (!match || multi_is_host())) kill_entering(r, human, view);
  }
  // A player standing in a kill region dies there every frame, unless something protects him.
  if (kills && !match && now && view.player && !view.protected_from_kill_regions) {
    // The view is fetched again because kill_entering may just have killed this player; the first
    // view would still say alive and he would be killed twice in one frame.
    region_human again;
    if (hooks.human_view(human, &again) && again.alive) hooks.human_kill(human, -1);
  }
  if (before && !now) script_services_get().raise_event(SCRIPT_EVENT_EXIT_TRIGGER_REGION, human, r->handle);
}

}  // namespace

void trigger_region::release() { g_pool.release(this); }

trigger_region* trigger_region_from_object(object* o) { return level_object_cast(o, g_pool, TRIGGER_REGION_TYPE); }
trigger_region* trigger_region_from_handle(object_handle handle) {
  return trigger_region_from_object(object_from_handle(handle));
}

// Writing stops at the first value that fails. Reading lets the base class go first, since the
// world box below is built from the position and orientation it loads.
bool trigger_region::serialize_prop_block(prop_block* block, bool read) {
  if (!read) {
    return object::serialize_prop_block(block, false) && region_write_box(block, local_box) &&
           level_object_write_float(block, pk_outer_radius, radius) &&
           level_object_write_string(block, pk_trigger_shape, SHAPE_NAMES[shape == TRIGGER_SHAPE_SPHERE]) &&
           level_object_write_bool(block, pk_enabled, enabled) &&
           level_object_write_string(block, pk_region_type,
                                     REGION_TYPE_NAMES[region_type == TRIGGER_REGION_KILL_HUMAN]);
  }
  if (!object::serialize_prop_block(block, true)) return false;
  const trigger_values v = read_values(block);
  shape = v.shape;
  local_box = v.box;
  radius = v.radius;
  enabled = v.enabled;
  region_type = v.region_type;
  kill_type = v.kill_type;
  trigger_flags = v.flags;
  bbox_transform(region_box, local_box, orientation, position);
  // Starts the region off as unmoved, so the first pass does not compare against a place it never
  // stood in.
  previous_position = position;
  return true;
}

// The world box is a stored copy and must follow each move. previous_position is left alone on
// purpose of the pass: it still holds the old place, which is how the next pass notices the move.
void trigger_region::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  bbox_transform(region_box, local_box, new_orientation, new_position);
  object::set_transform(new_position, new_orientation, move_body);
}

void trigger_region::get_world_bbox(vector3* min, vector3* max) {
  *min = region_box.min;
  *max = region_box.max;
}

void trigger_region::get_local_bbox(vector3* min, vector3* max) {
  *min = local_box.min;
  *max = local_box.max;
}

// Each flag switches the region off only while its own condition holds. With flags 0x2 a running
// mission has no effect, but an active activity turns the region off.
bool trigger_region_is_on(const trigger_region* region) {
  if (!region || !region->enabled) return false;
  if ((region->trigger_flags & TRIGGER_NOT_IN_MISSION) && script_services_get().mission_running()) return false;
  return !(region->trigger_flags & TRIGGER_NOT_IN_ACTIVITY) || activity_services_get().none_active();
}

bool trigger_region_contains_point(const trigger_region* region, const vector3& point) {
  return region && contains_at(region, region->position, point);
}

void trigger_regions_update_pass() {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[TRIGGER_REGION_TYPE];
  for (int i = 0; i < list.count; ++i) {
    trigger_region* r = trigger_region_from_object(w.objects[list.items[i]]);
    if (!r || r->is_being_destroyed()) continue;
    if (trigger_region_is_on(r))
      for (int h = 0; h < human_count(); ++h)
        if (const human_actor* human = human_at(h)) test_human(r, human->handle);
    // Stored for switched-off regions as well. One that is switched on again is then compared with
    // last frame's place, and a human who was already standing inside raises no enter event.
    r->previous_position = r->position;
  }
}

void trigger_regions_startup() { g_mine_explosion = world_effect_hooks_get().explosion_from_name("mine_killzone"); }

int trigger_region_block_check(const prop_block* block) {
  const trigger_values v = read_values(block);
  // Unknown shape names were already read as box, so only a radius that is infinite or not a
  // number is refused.
  return std::isfinite(v.radius) ? v.shape : -1;
}

bool trigger_region_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<trigger_region, TRIGGER_REGION_CAPACITY>::BYTES);
}
