/*
 * Holds the table of multiplayer questions that weapon code asks, filled with defaults that suit
 * single player. Callers reach the live table through the getter and can call each slot without a
 * null test, because the defaults fill them all. The reset puts the whole table back at once,
 * dropping whatever was installed.
 */
#include "weapons/multiplayer_services.h"

#include "base/hook_table.h"
#include "weapons/characters_in_sphere.h"

namespace {

bool no() { return false; }
int players_in_sphere_default(const vector3& c, float r, object** out, int max) {
  return weapon_characters_in_sphere(c, r, out, max, true);
}
bool always(object*, object*) { return true; }
void no_replication(object*) {}
bool not_host_owned(object*) { return false; }
// A factor of 1 leaves the charge unchanged when multiplied in.
float no_backpack(object*) { return 1.0f; }
bool allowed() { return true; }
int32_t row_delay(int32_t delay, bool) { return delay; }
bool not_taken(object*, item*) { return false; }
// False leaves both vectors unwritten, so the caller keeps its own ray.
bool muzzle_ray(object*, weapon*, vector3*, vector3*) { return false; }
bool any_target(object*, object* target) { return target != nullptr; }
// The output factors are not written, so a caller may use them only after a true answer or must
// set them beforehand.
bool no_backpack_factors(object*, float*, float*, bool*) { return false; }
int32_t no_length(object*) { return 0; }
void no_event(const weapon_info*, int, object*) {}
void no_stats(object*) {}
void hit_send_nothing(object*, const shot_record&, float) {}
void hit_count_nothing(object*, const weapon_info*) {}

// Filled by position, so the order must follow the struct's fields. Neighbours of the same type,
// such as the two not_taken slots, could be swapped without a compile error.
constexpr weapons_multiplayer_services DEFAULTS{no,
                                                no,
                                                no,
                                                no,
                                                players_in_sphere_default,
                                                always,
                                                no_replication,
                                                not_host_owned,
                                                no_backpack,
                                                allowed,
                                                row_delay,
                                                not_taken,
                                                not_taken,
                                                muzzle_ray,
                                                any_target,
                                                no_backpack_factors,
                                                no_length,
                                                no_event,
                                                no_stats,
                                                hit_send_nothing,
                                                hit_count_nothing};
weapons_multiplayer_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(weapons_multiplayer_services, g_services, DEFAULTS);

weapons_multiplayer_services& weapons_multiplayer_services_get() { return g_services; }
void weapons_multiplayer_services_reset() { g_services = DEFAULTS; }
