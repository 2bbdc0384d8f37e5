#pragma once
// A squad tracker: the record through which one owner (an activity, a reinforcement, a spawn node
// under support) keeps a squad it spawned around an anchor object. Each frame the squad's orders
// follow the anchor, the members are kept aware of a hostile anchor, and the squad is let go to the
// world when the anchor dies, when it strays more than 325 m, when it loses a member (if asked) or
// when it stayed out of contact too long. A released squad's members are remembered until all are
// gone, so that the owner knows when it may spawn again.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/level_objects/squad.h"
#include "world/object_handle.h"

struct squad_spawn_info;

constexpr int SQUAD_TRACKER_MEMBERS_MAX = SQUAD_MEMBERS_MAX;
constexpr float SQUAD_TRACKER_RELEASE_SQ = 105625.0f;  // 325 m
constexpr float SQUAD_TRACKER_CONTACT_SQ = 2500.0f;    // 50 m
constexpr int32_t SQUAD_TRACKER_FIRST_CONTACT_MS = 20000;
constexpr int32_t SQUAD_TRACKER_CONTACT_MS = 10000;
constexpr int32_t SQUAD_TRACKER_AWARENESS_MIN_MS = 250;
constexpr int32_t SQUAD_TRACKER_AWARENESS_MAX_MS = 500;
constexpr float SQUAD_TRACKER_NOTE_STRENGTH = 15.0f;

// squad_tracker::flags.
constexpr uint32_t SQUAD_TRACKER_IN_USE = 1u << 0;
constexpr uint32_t SQUAD_TRACKER_ANCHOR_PLAYER = 1u << 1;
constexpr uint32_t SQUAD_TRACKER_FOLLOW_POINT = 1u << 3;  // orders follow the player's reinforcement point
constexpr uint32_t SQUAD_TRACKER_RELEASED = 1u << 5;
constexpr uint32_t SQUAD_TRACKER_VEHICLE_LOST = 1u << 6;
constexpr uint32_t SQUAD_TRACKER_RELEASE_ON_LOSS = 1u << 7;

struct squad_tracker {
  object_handle squad = OBJECT_HANDLE_NONE;
  object_handle vehicle = OBJECT_HANDLE_NONE;
  int32_t orders = -1;
  object_handle anchor = OBJECT_HANDLE_NONE;
  float closest = 3.4028235e38f;  // least squared squad-anchor distance since the last refresh
  timestamp contact_time;         // out-of-contact deadline; unset (invalid) when none
  timestamp spawned_time;
  timestamp gone_time;  // unset while the released squad is not gone
  timestamp awareness_time;
  // The members remembered at release: an inline array with its count, so that a copied tracker
  // never points into another.
  object_handle members[SQUAD_TRACKER_MEMBERS_MAX] = {};
  int32_t member_count = 0;
  int32_t member_peak = 0;  // the most living members seen, for the loss test
  uint32_t flags = 0;
};

// Releases a squad that still exists, then every field back to its start (a tracker without a
// squad counts as gone: its owner may spawn).
void squad_tracker_reset(squad_tracker* t);
// Spawns the request's squad around the anchor; false when the tracker's squad still exists, the
// request already carries a squad, the anchor does not exist, or the spawn gives no squad or no
// orders.
bool squad_tracker_spawn(squad_tracker* t, object_handle anchor, squad_spawn_info* request, bool follow_player_point,
                         bool release_on_loss);
// The per-frame step.
void squad_tracker_update(squad_tracker* t);
// Lets the tracker's squad go (members remembered); nothing when it is gone.
void squad_tracker_release(squad_tracker* t);
// True once the released squad and every remembered living non-player member are gone.
bool squad_tracker_gone(const squad_tracker* t);
// The squad's position, else the first remembered member's; false when neither exists.
bool squad_tracker_position(const squad_tracker* t, vector3* out);

// Trackers marked in use now and the most at once during the run (the exit line's accounting).
int squad_trackers_in_use();
int squad_trackers_most_in_use();

// The trackers the console's "squad_track" keeps, standing in for the activities and
// reinforcements that own trackers until they land: each spawns a squad of the definition `ahead`
// metres in front of the anchor with attack orders on it.
constexpr int SQUAD_TRACKERS_CONSOLE = 4;
// False with a reason when no tracker is free, the definition is unknown or the spawn fails.
bool squad_trackers_console_spawn(const char* definition, object_handle anchor, float ahead, bool release_on_loss);
// Per frame: each tracker's step; a tracker whose squad is gone is reset for the next spawn.
void squad_trackers_console_update();
// World load: every tracker reset.
void squad_trackers_console_reset();
const squad_tracker* squad_trackers_console(int index);
