#pragma once
// The mission's critical area: one circle on the ground plane around an object. Once the player
// has been inside it, leaving it warns him and starts a countdown on the script timers; staying out
// until the countdown ends fails the mission with the reason "MISS_CRIT_AREA_FAIL". The scripts'
// "enable_mission_critical_area" and "disable_mission_critical_area" drive it, the mission flow
// removes its countdown at the mission's end, and the saved world keeps it as section 14.

#include <cstdint>

#include "base/object_handle.h"
#include "base/timestamp.h"

class cfile;

constexpr int CRITICAL_AREA_SAVE_SECTION = 14;

// The area's flags.
constexpr uint32_t CRITICAL_AREA_ENABLED = 0x1;
constexpr uint32_t CRITICAL_AREA_ARMED = 0x2;   // the player has been inside
constexpr uint32_t CRITICAL_AREA_INSIDE = 0x4;  // the player is inside now
constexpr uint32_t CRITICAL_AREA_FAILED = 0x8;
constexpr uint32_t CRITICAL_AREA_FLAGS = 0xf;

constexpr int32_t CRITICAL_AREA_COUNTDOWN_MS = 8000;
constexpr int32_t CRITICAL_AREA_WARNING_MS = 4000;
constexpr float CRITICAL_AREA_MESSAGE_SECONDS = 4.0f;
constexpr int32_t CRITICAL_AREA_COUNTDOWN_PRIORITY = 1;
// The reason the mission's failure (script event 26) carries in the record's pointer.
constexpr const char* CRITICAL_AREA_FAIL_REASON = "MISS_CRIT_AREA_FAIL";

struct critical_area_state {
  object_handle centre = OBJECT_HANDLE_NONE;
  float radius = 0.0f;     // metres
  uint32_t flags = 0;      // CRITICAL_AREA_*
  int32_t countdown = -1;  // a script timer's handle, -1 none
  timestamp warning;       // the next warning may come once it has elapsed (unset: at once)
};
const critical_area_state& critical_area();

// A new area around a loaded object (false, with a reason, when the object does not exist): the
// old one cleared, the area enabled, and a hidden countdown of 8000 ms made on the script timers
// (none when every timer is in use).
bool critical_area_enable(object_handle centre, float radius);
// The countdown removed (hidden first when it is the shown timer); the area stays as it is.
void critical_area_disable();
// The scripts' "disable_mission_critical_area": centre, radius and flags cleared and the countdown
// removed, unless the area has failed.
void critical_area_clear();
// Once a frame: while a mission runs, the area is enabled and has not failed, the player entering,
// leaving and staying out of it (the entry event, the warning every 4 s with its 8 s countdown, the
// failure when the countdown runs out).
void critical_area_update();
// A world load and a level's end: no area, no countdown, no warning pending.
void critical_area_reset();

// Section 14: s32 centre handle, f32 radius, s32 flags, s32 countdown handle. The load is outside
// input: it refuses (with a reason, the area unchanged) a record cut short, a radius below 0 or
// not a number, unknown flags, or a countdown that is not -1 or a script timer in use.
bool critical_area_save(cfile* file);
bool critical_area_load(cfile* file);
