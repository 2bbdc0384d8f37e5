#pragma once
// The vehicle camera shakes, each started for the local player inside the vehicle only; the small
// and large forms split by the vehicle's mass (defined with the contact sounds).

class vehicle;

// The inverse interpolation of the mass between the small and large shake masses, clamped.
float vehicle_shake_mass_factor(const vehicle* v);
void vehicle_shake_engine_start(vehicle* v);
void vehicle_shake_gear_shift(vehicle* v);
void vehicle_shake_speed(vehicle* v, float x);
void vehicle_shake_jump_land(vehicle* v, float x);
void vehicle_shake_jump_land_soft(vehicle* v, float x);
void vehicle_shake_braking(vehicle* v, float x);
void vehicle_shake_on_fire(vehicle* v);
