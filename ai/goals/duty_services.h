#pragma once
// The small services the duty, squad and vehicle goals ask of the behaviours beside them: the
// bodyguard wait state, the satellite camera, and a character's idle time
// and duty record.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;
struct ai_duty_state;

// 0 no bodyguard within 35 m, 1 waiting is over (on foot the nearest is within 10.5 m; in a vehicle
// he rides it too), 2 wait for him. The squad behaviours keep it beside their bodyguard decision.
int bodyguard_wait_state(const npc* n);

// The camera runs its satellite view (camera mode 12).
bool ai_camera_satellite_mode();

// The character's duty record (null without an AI record).
ai_duty_state* ai_duty_of(npc* n);
const ai_duty_state* ai_duty_of(const npc* n);
// Milliseconds since the character became idle, 0 when it is not idle.
int32_t npc_idle_time(const npc* n);

// ---- convoy progress ----
// The convoy's started flag and each member squad's state (0 to 3) as the convoy followers' route
// records keep them.
// missing: the convoy actions' own route records; the progress is kept here (a convoy without an
// entry has not started and its members are in state 0). Null when the table is full.
constexpr int AI_CONVOY_STATUS_MAX = 8;
struct ai_convoy_status {
  object_handle convoy = OBJECT_HANDLE_NONE;
  bool started = false;
  int8_t member_state[12] = {};
};
ai_convoy_status* ai_convoy_status_take(object_handle convoy);
void ai_convoy_status_clear();
bool convoy_is_started(const object* convoy);
// The convoy lists the squad in a member slot that has not left.
bool convoy_holds_squad(const object* convoy, object_handle squad);
// The member state of the squad's slot, -1 when it is no member.
int convoy_squad_state(const object* convoy, object_handle squad);
object_handle convoy_get_lead_squad(const object* convoy);
float convoy_get_speed(const object* convoy);
// For a member in state 3: its squad's vehicle; else null.
object* convoy_squad_escort_object(const object* convoy, object_handle squad);
