#pragma once
// A vehicle's push strength: how much heavier than its mass it counts in its contacts with other
// vehicles and with movable movers. It is the mass scale of the vehicle's contact record (never
// below 1), and it is in force while its boosted flag is set: the contact handlers then give the
// other side 1 / strength of the vehicle's share, so a boosted vehicle shoves what it leans on
// instead of being held by it.

class vehicle;

// The vehicle's push strength (1 for none or a vehicle that is not boosted).
float vehicle_push_strength(const vehicle* v);
// Sets the push strength, at least 1; a value above 1 sets the boosted flag, 1 or less clears it.
void vehicle_set_push_strength(vehicle* v, float value);
