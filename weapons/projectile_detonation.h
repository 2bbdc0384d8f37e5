#pragma once
// A projectile's detonation: the projectile is destroyed and its weapon's explosion queued (the
// row's AI explosion when no player set it off), once; at a contact the explosion sits where a ray
// from the projectile meets what it touched. The impact dispatcher (weapons/projectile_impact.h),
// the exotic rounds, the charges and a hit on the projectile itself set it off.

#include "base/vector.h"

class object;
class projectile;
struct contact_record;

// Destroys the projectile and queues its weapon's explosion at the position (the projectile's own
// when null), once: false when it was already spent or being destroyed.
bool projectile_detonate(projectile* p, const vector3* position, const vector3* normal, object* instigator);
// Detonates a projectile whose weapon allows it in mid-air once old enough; false otherwise.
bool projectile_try_mid_air_detonation(projectile* p);
// The detonation at a contact: where the first ray from the projectile towards one of the
// contact's points meets `other` (the contact's first point when none does); a match client only
// stops the effects. A contact without points detonates at the projectile.
void projectile_detonate_at_contact(projectile* p, object* other, const contact_record& contact);
