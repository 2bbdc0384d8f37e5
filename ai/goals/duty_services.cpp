/*
 * Answers questions about idle time, duty records and convoy progress for the goals. Convoy
 * answers join two sources by handle: the member slots in the convoy object and the progress
 * entries kept in g_convoys. Whoever records progress takes an entry first and writes through the
 * returned pointer; the queries look an entry up without creating one.
 */
#include "ai/goals/duty_services.h"

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/goal_table.h"
#include "ai/records/duty_state.h"
#include "camera/camera_satellite.h"
#include "characters/npc.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"

bool ai_camera_satellite_mode() { return satellite_camera_get().active; }

ai_duty_state* ai_duty_of(npc* n) { return n && n->ai_info ? &n->ai_info->duty : nullptr; }
const ai_duty_state* ai_duty_of(const npc* n) { return n && n->ai_info ? &n->ai_info->duty : nullptr; }

int32_t npc_idle_time(const npc* n) {
  const ai_duty_state* duty = ai_duty_of(n);
  if (!duty || !timestamp_valid(duty->idle_since)) return 0;
  // A start time still ahead of the clock gives a negative age, which counts as 0.
  const int32_t since = timestamp_time_since(duty->idle_since);
  return since > 0 ? since : 0;
}

// ---- convoy progress ----

namespace {

ai_convoy_status g_convoys[AI_CONVOY_STATUS_MAX];

const ai_convoy_status* convoy_status_find(object_handle convoy) {
  // Free entries carry the empty handle, so without this test an empty handle would match one.
  for (const ai_convoy_status& s : g_convoys)
    if (convoy != OBJECT_HANDLE_NONE && s.convoy == convoy) return &s;
  return nullptr;
}

int convoy_member_index(const object_convoy* c, object_handle squad) {
  if (!c || squad == OBJECT_HANDLE_NONE) return -1;
  for (int i = 0; i < CONVOY_MEMBERS_MAX; ++i)
    if (c->members[i].squad == squad) return i;
  return -1;
}

}  // namespace

ai_convoy_status* ai_convoy_status_take(object_handle convoy) {
  if (convoy == OBJECT_HANDLE_NONE) return nullptr;
  ai_convoy_status* free_entry = nullptr;
  // The scan runs past a free entry in case the convoy sits further on: with entry 0 free and
  // entry 1 holding it, entry 1 is returned and no duplicate is made.
  for (ai_convoy_status& s : g_convoys) {
    if (s.convoy == convoy) return &s;
    if (!free_entry && s.convoy == OBJECT_HANDLE_NONE) free_entry = &s;
  }
  if (!free_entry) return nullptr;
  *free_entry = ai_convoy_status{};
  free_entry->convoy = convoy;
  return free_entry;
}

void ai_convoy_status_clear() {
  for (ai_convoy_status& s : g_convoys) s = ai_convoy_status{};
}

bool convoy_is_started(const object* convoy) {
  const ai_convoy_status* s = convoy ? convoy_status_find(convoy->handle) : nullptr;
  return s && s->started;
}

bool convoy_holds_squad(const object* convoy, object_handle squad) {
  const object_convoy* c = convoy_from_object(const_cast<object*>(convoy));
  const int i = convoy_member_index(c, squad);
  return i >= 0 && !(c->members[i].flags & CONVOY_MEMBER_LEFT);
}

// The slot index in the convoy object also indexes member_state, so both must keep the same order.
// Unlike convoy_holds_squad, this still answers for a squad that has left.
int convoy_squad_state(const object* convoy, object_handle squad) {
  const object_convoy* c = convoy_from_object(const_cast<object*>(convoy));
  const int i = convoy_member_index(c, squad);
  if (i < 0) return -1;
  const ai_convoy_status* s = convoy_status_find(c->handle);
  return s ? s->member_state[i] : 0;
}

object_handle convoy_get_lead_squad(const object* convoy) {
  return convoy_lead_squad(convoy_from_object(const_cast<object*>(convoy)));
}

float convoy_get_speed(const object* convoy) { return convoy_speed(convoy_from_object(const_cast<object*>(convoy))); }

object* convoy_squad_escort_object(const object* convoy, object_handle squad) {
  if (convoy_squad_state(convoy, squad) != 3) return nullptr;
  return squad_get_vehicle(squad_from_handle(squad));
}
