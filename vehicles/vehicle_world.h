#pragma once
// The vehicles' part of the world's life: what the physics layer reads of a vehicle (its contact
// state), the start of play and the reset at every world load.

class object;
struct vehicle_contact_state;

// The vehicle's contact record; null for anything that is not a vehicle.
vehicle_contact_state* vehicle_state_of(object* obj);
// Every world load: the per-frame vehicle lists and the AI layer's vehicle lists are emptied; the
// first one also resolves the default vehicle material and the glass effect.
void vehicles_level_setup();
// The default vehicle material ("Steel-Normal") and its effect material, resolved at the start of
// play; the glass shatter effect row (-1 none).
int vehicle_default_material();
int vehicle_default_effect_material();
int vehicle_glass_shatter_effect();
