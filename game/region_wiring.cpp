/*
 * Gives the level regions their access to humans, vehicles, awareness, explosions and weapon rows.
 * The regions pass handles, which the adapters resolve at each call, so one that no longer names a
 * human or vehicle does nothing or returns false. Installing also registers the safehouses'
 * world-load step and the trigger regions' start-up step.
 */
#include "game/region_wiring.h"

#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "destruction/explosion_requests.h"
#include "ui/hud_messages.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/trigger_region.h"
#include "world/world.h"

namespace {

// missing: the characters' flag that protects from kill regions; none is protected.
bool region_human_view(object_handle handle, region_human* out) {
  // On false the output is left untouched, so the caller must check the result before reading it.
  human* h = human_from_handle(handle);
  if (!h) return false;
  *out = region_human{};
  out->position = h->position;
  out->previous_position = h->previous_position;
  out->alive = !h->is_dead();
  out->player = h->subtype == OBJECT_SUBTYPE_PLAYER;
  out->npc = h->subtype == OBJECT_SUBTYPE_NPC;
  out->team = h->team;
  out->vehicle = h->vehicle_handle;
  return true;
}

// missing: the characters' killed-by-region flag; the death alone.
void region_human_kill(object_handle handle, int32_t weapon) {
  if (human* h = human_from_handle(handle))
    human_apply_damage(h, nullptr, -1.0f, 0, weapon_info_get(weapon), nullptr, false, false);
}

void region_vehicle_wreck(object_handle handle) {
  if (vehicle* v = vehicle_from_handle(handle)) vehicle_explode(v, nullptr, false, nullptr, true);
}

void region_ai_forget(object_handle npc_handle, object_handle target) {
  // The first handle names whose awareness is edited, the second what it forgets; both have the
  // same type, so the compiler won't catch a swap.
  if (ai_awareness* a = ai_awareness_of(human_from_handle(npc_handle))) ai_awareness_forget_handle(a, target);
}

bool region_explosion(const explosion_info* row, const vector3& at, int32_t weapon) {
  // A null row gives false without a request being made.
  return row && explosion_create(row, nullptr, nullptr, at, nullptr, weapon, false, matrix33());
}

int32_t region_weapon_index(const char* name) { return weapon_info_index_by_name(name); }

bool regions_world_load(int) {
  safehouses_world_load();
  return true;
}

bool regions_startup() {
  trigger_regions_startup();
  return true;
}

}  // namespace

void region_wiring_install_hooks() {
  level_region_hooks& hooks = level_region_hooks_get();
  hooks.human_view = region_human_view;
  hooks.human_kill = region_human_kill;
  hooks.vehicle_wreck = region_vehicle_wreck;
  hooks.ai_forget = region_ai_forget;
  hooks.explosion_queue = region_explosion;
  hooks.weapon_index = region_weapon_index;
}

bool region_wiring_install() {
  region_wiring_install_hooks();
  // The static makes this registration run once and keeps its result, so a repeated install adds
  // no second safehouse step. If it failed, the start-up step below is not added either.
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "safehouses", regions_world_load);
  return world_hook && startup_hook_add(STARTUP_SECOND_INIT, "trigger regions", regions_startup);
}
