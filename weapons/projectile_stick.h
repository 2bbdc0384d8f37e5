#pragma once
// Sticking projectiles: charges, mines, blades, harpoons and every projectile whose weapon row
// attaches on impact or to the ground stick to what they touch. To an object or the ground they
// are held by a "constraint" object (a walker also carries them as a child at the part hit); to a
// human they hang as a child at the bone hit. Once stuck they follow no gravity, show their
// blinking light and (charges and mines) tell the characters a charge was placed. They come loose
// again when what holds them goes away.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

class object;
class projectile;
struct contact_record;
struct weapon_info;

// A surface flatter than this (normal y) takes a projectile that attaches to the ground.
constexpr float PROJECTILE_GROUND_NORMAL_MIN_Y = 0.607f;
// A turret nearer a placed charge or mine than this (squared, m²) keeps the AI off for a while.
constexpr float PROJECTILE_TURRET_AVOID_RANGE_SQUARED = 9.0f;
constexpr float PROJECTILE_UNSTUCK_GRAVITY = -9.8f;

// Sticks the projectile where the contact's first point touches `other`; false when it did not.
bool projectile_stick(projectile* p, const contact_record& contact, object* other, float offset,
                      const matrix33* orientation);
// Pins the projectile to `other` (null: nothing to pin to) at the contact point, facing into the
// surface, with a constraint object.
bool projectile_attach_constraint(projectile* p, object* other, const vector3& position, const vector3& normal,
                                  int sub_key, int part_index, float offset, const matrix33* orientation);
// Hangs the projectile on the human at the bone; false when it did not stick.
bool projectile_stick_to_human(projectile* p, object* human_object, const vector3& position, const vector3& normal,
                               int bone);
bool projectile_can_stick_to_human(const projectile* p, const object* other);
// What follows a stick: the stuck effects, no gravity, the charge-placed stimulus and the hints.
void projectile_on_stuck(projectile* p);
// The local player's hints once a charge of the row is placed (single player): how to detonate a
// remote charge and, unless the activity hides it, that few rounds of the row are left.
void remote_charge_show_hints(object* human_object, const weapon_info* row);
// The projectile comes loose: it falls as a loose body again (a singularity bomb keeps hovering).
void projectile_unstick(projectile* p);
// The stuck effects again (after a stick, and when a stuck projectile streams in).
void projectile_restart_stuck_effects(projectile* p);
// The bone of the human that the projectile's travel meets, -1 none.
int projectile_hit_bone(projectile* p, object* human_object, const vector3& travel);
// The projectile's body takes the filter value and re-filters its collisions.
void projectile_set_filter(projectile* p, uint32_t filter);
