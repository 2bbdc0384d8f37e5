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

// The vehicle tables read again while vehicles live (`load` null: the files, as at start-up; else
// the given load, for tests): every living vehicle is bound again to the record of its display name.
bool vehicles_reload_tables(bool (*load)());
// The "vehicle_tables_reload" console command (added once).
bool vehicles_reload_console_register();
