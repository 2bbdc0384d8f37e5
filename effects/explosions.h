#pragma once
// Applying the queued explosions (destruction/explosion_requests.h): once a frame the requests are
// applied oldest first, those of one source and owner together and the next other one 50 to 125
// ms after the last applied. Applying one shakes the camera, damages and pushes the objects and
// humans in reach (buildings through their own explosion response, which queues destruction
// requests) or hands it to a shape cutter when the row has a duration, throws out salvage, lays a
// blast decal with its material effect, plays the row's effects and disturbs the foliage. In a
// match the host sends each applied explosion; the others apply theirs without damage. Main
// thread.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class object;
struct destruction_material;
struct explosion_info;
struct explosion_params;

constexpr int EXPLOSION_OBJECTS_MAX = 256;
constexpr int32_t EXPLOSION_SPACING_MIN_MS = 50;
constexpr int32_t EXPLOSION_SPACING_MAX_MS = 125;
constexpr float EXPLOSION_STREAMED_REACH = 340.0f;
constexpr float EXPLOSION_SALVAGE_PUSH = 150.0f;

// The per-frame pass: the main-thread work the creators left, then the requests.
void explosion_process_requests();
void explosion_apply(const explosion_info* info, object* source, object* owner, const vector3& position,
                     const matrix33& orientation, int32_t weapon, const vector3& direction);
// Every object but humans and the source (a building source stays) within the damage radius.
void explosion_damage_objects(const explosion_info* info, object* source, object* owner, const vector3& position,
                              const vector3& direction, int32_t weapon);
// The humans' pass: hits within the flinch reach, alerts within hearing.
void explosion_hit_humans(object* source, object* owner_human, int32_t weapon, const vector3& position,
                          const vector3& direction, const explosion_info* info, object* owner);
// The player credited with the humans hit during the humans' pass; OBJECT_HANDLE_NONE outside it.
object_handle explosion_credited_player();

// The shape cutter's explosion on one object that is not a mover, the damage and impulses scaled:
// a projectile that goes off on explosions detonates; a whole explosion (impulse scale 1) hits
// items, vehicles, level objects and turrets as an explosion does. A pulse (a smaller impulse
// scale) spares turrets, but one whose automatic aim has no target loses its operator; vehicles
// take it unless the definition's kind is 11, and push the camera of a local player inside.
constexpr int32_t EXPLOSION_KIND_NO_PULSE_DAMAGE = 11;  // a definition whose pulses spare vehicles
void explosion_cutter_hit(object* target, const explosion_info* info, object_handle owner, const vector3& centre,
                          float damage_scale, float impulse_scale);
// The damage and the push and turning impulses of the explosion for one object (`point`, when not
// null, is the hit point); false for a missing object or row and for humans.
bool explosion_compute_hit(object* obj, const explosion_info* info, const vector3& position, const vector3* direction,
                           const vector3* point, int32_t* damage, vector3* push, vector3* turn);
// The push and turning impulses of strength `s` along `p` (normalised here) with upward bias `b`
// (added to a rising direction's height after normalising, not normalised again).
void explosion_impulse_compute(const vector3& p, float s, float b, vector3* push, vector3* turn);
// True without a cone; else whether the object's local box meets the cone.
bool explosion_cone_hits_object(object* obj, const explosion_info* info, const vector3& position,
                                const vector3& direction);
// True without a cone; false with one and no direction; else the box-cone test.
bool explosion_cone_hits_box(const explosion_info* info, const vector3* direction, const vector3& min,
                             const vector3& max, const vector3& apex);
// The inner part of an explosion's reach, which pushes the pieces it breaks, as a share of its
// radius.
constexpr float EXPLOSION_INNER_RADIUS_SHARE = 0.5f;
// What destruction's request handlers read of the explosion row whose unique id is `info`: the
// row's radius as the outer reach and EXPLOSION_INNER_RADIUS_SHARE of it as the inner, its damage
// (a whole number, 0 for none), impulse and flags, and whether it names a debris effect. False for
// an unknown id or a row without a radius.
bool explosion_request_params(int info, explosion_params* out);
// Plays the row's effects at the place; the count created. The tint, when not null, goes to their
// particle instances.
int explosion_effects_play(const explosion_info* info, const vector3& position, const matrix33& orientation,
                           const float* tint);
// Frees every pending request and unsets the spacing timer (game end, level release).
void explosion_reset();

// What the subsystems above give the explosions; the defaults record their calls.
struct explosion_hooks {
  // Single player: the running activities hear the owner caused an explosion; a raid claims it.
  void (*human_hit)(object* human, object* owner_human, int32_t weapon, const vector3& position,
                    const explosion_info* info, object* owner);
  // The blast decal: the destruction material of the surface marked, or null.
  const destruction_material* (*blast_decal_place)(const vector3& position, float radius);
  // The undergrowth's disturbance queue (`ignored` for nano-rifle blasts).
  void (*foliage_disturb)(const vector3& position, float radius, bool ignored);
  // Whether the weapon row's class is "nano_rifle".
  bool (*nano_rifle)(int32_t weapon);
};
explosion_hooks& explosion_hooks_get();
void explosion_hooks_reset();

// What the default hooks recorded.
struct explosion_service_calls {
  int activities = 0;
  int vehicle_hits = 0;
  int debris_hits = 0;
  int human_hits = 0;
  int ai_reactions = 0;
  int decals = 0;
  int foliage = 0;
};
explosion_service_calls& explosion_service_calls_get();
// Explosions applied since the start, and effect creations asked for.
int explosion_applied_count();
// The exit summary's line after a level ran: the explosions applied and those left waiting.
void explosions_exit_line();
// Where the last applied explosion went off; false before the first.
bool explosion_last_applied_position(vector3* out);
int explosion_effect_requests();
