#pragma once
// What a projectile's contacts do: the impact dispatcher chooses, from the weapon row, between
// bouncing, detonating at the contact (weapons/projectile_detonation.h), bullet-like damage on
// impact, sticking and the exotic rounds' own impacts. Contacts reach the dispatcher after the
// physics step, on the main thread (the physics layer's after-step records), never from inside the
// step.

#include <cstdint>

#include "base/vector.h"
#include "physics/projectile_contact.h"

class object;
class projectile;
struct contact_record;

// Below this squared speed (4.5 m/s) a shattering projectile stops on glass.
constexpr float PROJECTILE_GLASS_SPEED_SQUARED = 20.25f;

// One contact of the projectile (contact null: a contact without points) with `other` (may be null).
void projectile_handle_impact(projectile* p, const contact_record* contact, object* other);
// The physics layer's entry: the record's first object is the projectile.
void projectile_impact_from_contact(object* projectile_object, const contact_record& record, object* other);
// True when the projectile stops on the object hit; false when it passes through glass (`glass` set
// for a general mover's glass, `piece` for a building's glass piece).
bool projectile_passes_through_glass(projectile* p, object* hit, uint32_t shape_key, bool* glass, bool* piece);
// The first thing along the segment the projectile counts as hit (building glass broken on the
// way); false when nothing was hit. The record names the projectile first and the object second.
bool projectile_sweep_hit(projectile* p, const vector3& from, const vector3& to, contact_record* out_contact,
                          object** out_object);
// The responses of the dispatcher.
void projectile_bounce(const contact_record& contact, projectile* p);
void projectile_damage_on_impact(projectile* p, const contact_record* contact, object* other);
// The physics layer's question on meeting a mover: whether the projectile stops, shatters a
// building's glass piece or marks a general mover's glass.
projectile_pass projectile_mover_pass_test(object* projectile_object, object* mover, uint32_t shape_key);
