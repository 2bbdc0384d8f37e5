/*
 * Keeps the table of objects that navigation must route around and, on each update, builds,
 * rebuilds or releases their detours. Registration only fills a slot; the detour comes later, when
 * the update pass finds the record with no blocking flag set. The pass works within budgets and
 * moves the list head to where it stopped, so the next call carries on from there. Records are
 * reached through handles whose serial exposes a reused slot.
 */
#include "ai/navigation/nav_obstacles.h"

#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_release.h"
#include "ai/navigation/nav_helpers.h"
#include "ai/navigation/nav_obstacle_checks.h"
#include "app/gameflow.h"
#include "base/message.h"
#include "destruction/object_mover.h"
#include "world/object_hierarchy.h"
#include "world/object_stream.h"
#include "world/world.h"

namespace {

constexpr uint32_t SLOT_MASK = (1u << NAV_OBSTACLE_SLOT_BITS) - 1;
constexpr uint8_t OBJECT_FLAG_NO_NAVIGATION = 1u << 4;

nav_obstacle_table g_obstacles;
uint32_t g_serial = 0;
bool g_ready = false;

// The table is set up on first use as well as at a game's start, so registrations made before the
// first reset (tests, tools) find it ready.
nav_obstacle_table& table() {
  if (!g_ready) {
    g_obstacles.reset();
    g_serial = 0;
    g_ready = true;
  }
  return g_obstacles;
}

// Admits type values 0 to 3 and 6, the last being turrets.
bool type_registers(uint8_t type) { return type <= 3 || type == 6; }

bool mover_is_candidate(const object_mover* mover) {
  if (!mover || mover->type != OBJECT_TYPE_MOVER) return false;
  if (mover->subtype == OBJECT_SUBTYPE_GENERAL_MOVER) return true;
  return mover->subtype == OBJECT_SUBTYPE_ZVK_MOVER && !(mover->mover_flags & MOVER_WORLD_ANCHORS);
}

}  // namespace

nav_obstacle_table& nav_obstacles() { return table(); }

nav_obstacle* nav_obstacle_from_handle(nav_obstacle_handle handle) {
  if (handle == NAV_OBSTACLE_NONE) return nullptr;
  // The mask yields 0 to 4095, so the index always fits the table. The full handle is then
  // compared, because a slot taken again carries another serial.
  nav_obstacle& o = table()[static_cast<uint32_t>(handle) & SLOT_MASK];
  return o.handle == handle ? &o : nullptr;
}

// Takes a fresh slot on each call without looking for an earlier record of the same object, so the
// caller must keep the handle and avoid registering twice. Each failure sets a message and returns
// none.
nav_obstacle_handle nav_obstacle_register(object_handle handle, int part) {
  if (game_is_multiplayer()) {
    msg_set("navigation obstacles: none in a multiplayer game");
    return NAV_OBSTACLE_NONE;
  }
  object* obj = object_from_handle(handle);
  if (!obj) {
    msg_set("navigation obstacles: no object 0x%08x", handle);
    return NAV_OBSTACLE_NONE;
  }
  // Only vehicles may register a single part; everything else must pass -1.
  if (!type_registers(obj->type) || (obj->type != OBJECT_TYPE_VEHICLE && part != -1)) {
    msg_set("navigation obstacles: object type %d (part %d) cannot register", obj->type, part);
    return NAV_OBSTACLE_NONE;
  }
  const uint16_t slot = table().take();
  if (slot == NAV_LIST_NONE) {
    msg_set("navigation obstacles: the table of %d is full", NAV_OBSTACLES_MAX);
    return NAV_OBSTACLE_NONE;
  }
  // Serial 1 in slot 5 gives 0x1005, or 4101. The serial wraps before 0xfffff, since that serial
  // in slot 4095 would have all bits set and equal the none handle.
  const auto h = static_cast<nav_obstacle_handle>(g_serial << NAV_OBSTACLE_SLOT_BITS | slot);
  if (++g_serial >= NAV_OBSTACLE_SERIAL_END) g_serial = 0;
  nav_obstacle& o = g_obstacles[slot];
  o.handle = h;
  o.object = handle;
  o.part = static_cast<int16_t>(part);
  o.detour = NAV_LIST_NONE;
  o.state = nav_obstacle_off_mesh(obj) ? NAV_OBSTACLE_OFF_MESH : 0;
  return h;
}

void nav_obstacle_unregister(nav_obstacle_handle handle) {
  nav_obstacle* o = nav_obstacle_from_handle(handle);
  if (!o) return;
  // The detour goes first, while the record still holds its index and its slot is still in use.
  nav_detour_release(o, false);
  o->handle = NAV_OBSTACLE_NONE;
  g_obstacles.release(static_cast<uint16_t>(o - &g_obstacles[0]));
}

bool nav_obstacle_has_detour(nav_obstacle_handle handle) {
  const nav_obstacle* o = nav_obstacle_from_handle(handle);
  return o && o->detour != NAV_LIST_NONE;
}

void nav_obstacle_drop_detour(nav_obstacle_handle handle) {
  if (nav_obstacle* o = nav_obstacle_from_handle(handle)) nav_detour_release(o, true);
}

nav_obstacle_handle mover_nav_obstacle_register(object_mover* mover) {
  if (!mover_is_candidate(mover) || !mover_qualifies_for_navigation(mover)) return NAV_OBSTACLE_NONE;
  // A mover already registered gets its current handle back, so repeated calls do not take more
  // slots.
  if (mover->has_flag_a(OBJECT_FLAG_NO_NAVIGATION) || mover->nav_obstacle != NAV_OBSTACLE_NONE)
    return mover->nav_obstacle;
  mover->nav_obstacle = nav_obstacle_register(mover->handle, -1);
  return mover->nav_obstacle;
}

void mover_nav_obstacle_unregister(object_mover* mover) {
  if (!mover_is_candidate(mover) || !mover_qualifies_for_navigation(mover)) return;
  nav_obstacle_unregister(mover->nav_obstacle);
  mover->nav_obstacle = NAV_OBSTACLE_NONE;
}

// Gives the mover a new record without a detour, so a later update pass builds one from its
// current state if nothing blocks it. The mover's handle changes, and copies of the old one stop
// resolving.
void object_mover_nav_detours_rebuild(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_MOVER) return;
  auto* mover = static_cast<object_mover*>(obj);
  mover_nav_obstacle_unregister(mover);
  mover_nav_obstacle_register(mover);
}

// Runs the tests in order and stops at the first that holds, leaving the later flags as they were.
// That is enough for the update pass, which treats any one of the four flags as blocking. A flag
// is cleared only when its own test is reached and fails.
void nav_obstacle_check(nav_obstacle* o, bool* gone, bool* moved) {
  *gone = *moved = false;
  object* obj = object_from_handle(o->object);
  if (!obj) {
    *gone = true;
    return;
  }
  const bool has_detour = o->detour != NAV_LIST_NONE;
  if (nav_obstacle_is_exempt(obj, o->part)) {
    o->state |= NAV_OBSTACLE_EXEMPT;
    return;
  }
  o->state &= static_cast<uint8_t>(~NAV_OBSTACLE_EXEMPT);
  if (nav_obstacle_is_far(obj)) {
    o->state |= NAV_OBSTACLE_FAR;
    return;
  }
  o->state &= static_cast<uint8_t>(~NAV_OBSTACLE_FAR);
  if (nav_obstacle_is_moving(obj, has_detour)) {
    o->state |= NAV_OBSTACLE_MOVING;
    return;
  }
  o->state &= static_cast<uint8_t>(~NAV_OBSTACLE_MOVING);
  // The stored position changes only when this threshold is reached, so slow drift adds up over
  // several checks until it counts as a move. The mesh query is repeated only then; an object at
  // rest keeps its off-mesh flag.
  if (vector3_distance_squared(obj->position, o->last_position) >= NAV_OBSTACLE_MOVED_SQ) {
    o->state = static_cast<uint8_t>((o->state & ~NAV_OBSTACLE_OFF_MESH) |
                                    (nav_obstacle_off_mesh(obj) ? NAV_OBSTACLE_OFF_MESH : 0));
    o->last_position = obj->position;
    *moved = true;
  }
}

void nav_obstacles_update() {
  if (game_is_multiplayer()) return;
  nav_obstacle_table& t = table();
  uint16_t& head = t.used_head();
  int examined = 0, built = 0, regrouped = 0;
  uint16_t i = head;
  while (i != NAV_LIST_NONE) {
    // Budgets are tested before a record is examined, so the one that stops the pass is untouched
    // and becomes the first of the next call.
    if (examined >= NAV_OBSTACLES_EXAMINED_MAX || built > NAV_OBSTACLES_BUILDS_MAX ||
        regrouped > NAV_OBSTACLES_REGROUPS_MAX) {
      head = i;
      return;
    }
    const uint16_t next = t.next_in(head, i);
    nav_obstacle& o = t[i];
    bool gone = false, moved = false;
    nav_obstacle_check(&o, &gone, &moved);
    ++examined;
    if (gone) {
      // The next record was taken before: releasing this one (the head moves on when it is the
      // head) leaves the rest of the walk as it was.
      nav_obstacle_unregister(o.handle);
      i = next;
      continue;
    }
    // A blocked obstacle loses its detour but stays registered, so it can get a new one once its
    // flags clear.
    if (o.state & NAV_OBSTACLE_BLOCKING_FLAGS) {
      if (o.detour != NAV_LIST_NONE) {
        const nav_detour* d = nav_detour_at(o.detour);
        // The kind is read from the detour before the release, and only human detours count
        // towards the regroup budget.
        const bool human = d && d->object_type == OBJECT_TYPE_HUMAN;
        nav_detour_release(&o, human);
        if (human) ++regrouped;
      }
    } else if (o.detour == NAV_LIST_NONE) {
      nav_detour_build(&o);
      ++built;
    } else if (moved) {
      // The old detour was built for the previous position, so it is released before the new one
      // is built.
      nav_detour_release(&o, false);
      nav_detour_build(&o);
      ++built;
    }
    i = next;
  }
}

// Empties the obstacle table together with the detour footprints and groups, as records refer to
// detours by index. Serials restart at 0, so a handle value from before the reset can be issued
// again.
void nav_detours_reset_all() {
  g_obstacles.reset();
  g_serial = 0;
  g_ready = true;
  nav_detour_footprints_reset();
  nav_detour_groups_reset();
}
