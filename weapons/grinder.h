#pragma once
// The grinder (weapon class 9) spins up while its trigger is held and fires once fully charged;
// its glow follows the spin. Also the two ammunition helpers defined with it.

class weapon;

constexpr float GRINDER_SPIN_RATE = 3.0f;
constexpr float GRINDER_SPIN_RATE_UPGRADED = 5.0f;
constexpr float GRINDER_GLOW_FALL = 7.0f;
constexpr int GRINDER_SPIN_FADE_MS = 800;
constexpr int GRINDER_RUN_FADE_MS = 150;
constexpr int GRINDER_FIRING_MS = 2000;
constexpr float GRINDER_SHAKE_SCALE = 0.7f;
constexpr float GRINDER_SHAKE_BASE = 0.1f;
constexpr int GRINDER_GLOW_PARAM = 0;

// The charge and glow of one frame, spinning at `rate` per second or stopped (the charge drops to 0
// at once, the glow fades); true when the charge is full.
bool grinder_charge_step(float* charge, float* glow, bool spinning, float frame_time, float rate);
// One frame of the local player's current grinder with its trigger pressed or not; true when it
// fires now. Other wielders' grinders only report that they may fire.
bool grinder_update(weapon* w, bool pressed, float frame_time);
// Stops the spin-up and running effects (also when the wielder dies).
void grinder_stop_effects(weapon* w);
// Starts the spin-up (running false) or running sound and effect, stopping the other.
void grinder_effects(weapon* w, bool running);
// The running effect's emitters take the glow.
void grinder_update_effect_glow(weapon* w);

// Loaded plus reserve rounds at least 1, or a tool that needs none.
bool weapon_has_usable_ammo(const weapon* w);
// Adds to the reserve, clamped to 0 .. maximum rounds minus the magazine size.
void weapon_add_reserve_ammo(weapon* w, int rounds);
