#pragma once
// Projectiles that lie in the world and act later: remote charges, stuck somewhere and set off by
// their owner (staggered 250 ms apart); proximity mines, armed after a delay and set off by people
// and vehicles coming near; and the singularity bomb, which hovers, pulls everything around it
// together, breaks building pieces and finally explodes at its anchor. Also the owners' counts and
// limits of placed charges.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class projectile;
struct weapon_info;

constexpr int32_t CHARGE_DETONATION_STAGGER_MS = 250;
constexpr int32_t CHARGE_GRACE_MS = 250;
// A detonation reached this long ago still counts as pending.
constexpr int32_t CHARGE_PENDING_MS = 500;
constexpr float SINGULARITY_RADIUS = 8.0f;
constexpr float SINGULARITY_REACH = 8.5f;
constexpr float SINGULARITY_KNOCK_DOWN_RANGE = 5.0f;

// The owner's listed charges; `stuck` (may be null) takes how many of them are stuck.
int remote_charges_count_owned(object_handle owner, int* stuck);
// Over every live projectile of the owner: charges, stuck ones of any class and mines (each may be
// null); the number of projectiles.
int projectiles_count_owned(object_handle owner, int* charges, int* stuck, int* mines);
// Detonates the owner's projectiles that may go off in mid-air (old enough); true when the owner
// has any such projectile.
bool thermobaric_detonate_owned(object_handle owner);
// A player's fire with a weapon whose projectiles may go off in mid-air: the player's own live
// projectiles of that weapon row old enough detonate; true when any did (it replaces the shot).
bool player_detonate_mid_air(object_handle owner, const weapon_info* row);
// Unsets every listed charge's pending detonation; true when any was pending.
bool remote_charges_cancel_timers();
// Schedules the owner's stuck charges 0, 250, 500 ms ... from now; true when any was listed.
bool player_detonate_remote_charges(object_handle owner);
// Whether the human may place another charge (the grace flag lets the local player place one
// beyond the limit for 250 ms after a detonation). At the limit the held item is let go of.
bool human_may_throw_charge(object_handle human_handle, bool grace);
// The same rule without the grace and without letting go of anything: whether the human's weapon
// may place another charge, for the per-frame permission masks of the player's controls.
bool human_may_place_charge(object_handle human_handle);
// The grace window after the local player's detonation (for a driven clock in tests).
void charge_grace_reset();

// The class steps of the projectile pass.
void proximity_mine_update(projectile* p);
void remote_charge_update(projectile* p);
void singularity_bomb_update(projectile* p);
// Pulls what lies within 8 m of the bomb's anchor towards the anchor plus the offset, with the
// strength k.
void singularity_bomb_pull(projectile* p, float ox, float oy, float oz, float k);
// One object's part of the pull towards q (the falloff values given).
void singularity_bomb_pull_one(projectile* p, object* x, const vector3& q, float k, float full, float initial);
// The delay of a triggered mine: the standing delay, moving towards the vehicle delay as the
// vehicle's forward speed nears the detonation speed.
float proximity_mine_delay(object* vehicle);
// The mass factor of the pull: 1 up to the initial falloff, 0 from the full falloff; 0 when the
// full falloff does not lie above the initial one.
float singularity_mass_factor(float mass, float full, float initial);

// What charges ask of the subsystems above the weapons. Every entry has a default.
struct charge_services {
  // How many charges the local player may have placed (3 by default; the game asks the upgrades).
  int (*player_max_charges)();
  // The local player's mine-safety upgrade (off by default).
  bool (*mine_safety)();
};
charge_services& charge_services_get();
void charge_services_reset();
