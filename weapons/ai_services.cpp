/*
 * Holds the table of AI queries as function pointers, filled at start with defaults that need no
 * AI and put back to them by the reset.
 */
#include "weapons/ai_services.h"

#include "base/hook_table.h"
#include "physics/queries.h"
#include "weapons/characters_in_sphere.h"

namespace {

bool no_startle(object*) { return false; }
int humans_in_sphere_default(const vector3& c, float r, object** out, int max) {
  return weapon_characters_in_sphere(c, r, out, max, false);
}
vector3 snap_on_terrain(const vector3& point) {
  float height = 0.0f;
  // Where no terrain height is found, the point comes back unchanged.
  return terrain_height_at(point.x, point.z, true, &height, nullptr) ? vector3{point.x, height, point.z} : point;
}
bool follows_nobody(object*) { return false; }

constexpr weapons_ai_services DEFAULTS{no_startle, humans_in_sphere_default, snap_on_terrain, follows_nobody};
weapons_ai_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_ai_services, g_services, DEFAULTS);

weapons_ai_services& weapons_ai_services_get() { return g_services; }
void weapons_ai_services_reset() { g_services = DEFAULTS; }
