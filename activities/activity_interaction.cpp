#include "activities/activity_interaction.h"

#include "app/match_state.h"
#include "characters/player.h"
#include "characters/player_interaction_state.h"

namespace {

// The activity kinds, in the order the interaction scan asks them.
constexpr int32_t KINDS[] = {INTERACTION_KIND_ACTIVITY_A, INTERACTION_KIND_ACTIVITY_C, INTERACTION_KIND_ACTIVITY_E,
                             INTERACTION_KIND_ACTIVITY_B, INTERACTION_KIND_ACTIVITY_D};
constexpr int KIND_COUNT = static_cast<int>(sizeof KINDS / sizeof KINDS[0]);

activity_interaction g_entries[KIND_COUNT];

// The entry of a kind, null for a kind that is not an activity's.
activity_interaction* entry_of(int32_t kind) {
  for (int i = 0; i < KIND_COUNT; ++i)
    if (KINDS[i] == kind) return &g_entries[i];
  return nullptr;
}

// The action of a candidate that brings none: the kind's start for the player's slot.
bool start_from_slot(player* p, bool execute) {
  return p && activity_interaction_start(p, p->interaction.kind, p->interaction.target, execute);
}

}  // namespace

bool activity_interaction_set(int32_t kind, const activity_interaction& entry) {
  activity_interaction* e = entry_of(kind);
  if (!e) return false;
  *e = entry;
  return true;
}

void activity_interaction_reset() {
  for (activity_interaction& e : g_entries) e = activity_interaction{};
}

bool activity_interaction_candidate(player* p, int32_t kind, interaction_candidate* out) {
  const activity_interaction* e = entry_of(kind);
  if (!p || !out || multi_match_active() || !e || !e->candidate) return false;
  interaction_candidate found;
  if (!e->candidate(p, &found)) return false;
  found.kind = kind;
  if (!found.action) found.action = start_from_slot;
  *out = found;
  return true;
}

bool activity_interaction_start(player* p, int32_t kind, object_handle target, bool execute) {
  const activity_interaction* e = entry_of(kind);
  if (!p || multi_match_active() || !e || !e->start) return false;
  return e->start(p, target, execute);
}
