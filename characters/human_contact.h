#pragma once
// What the collision damage path asks of a human at a contact.

#include "base/vector.h"

class object;

// MINIMAL: the character controller and ragdoll velocities are not reachable from here yet: a
// human's velocity at a contact is zero.
vector3 human_contact_velocity(object* human, const vector3& at);
