/*
 * Keeps a fixed table of human records and finds them by owner object or by handle. human_get adds
 * a record the first time a human object is asked for, and human_records_clear is what empties the
 * table, all records at once. The event functions count their calls or keep the last values given,
 * for other code to read.
 */
#include "characters/human_proxy_state.h"

#include "base/message.h"
#include "world/object.h"
#include "world/world.h"

namespace {
human_record g_humans[HUMAN_RECORD_CAPACITY];
// Records below this index are in use and have an owner; the lookups scan just that range.
int g_human_count = 0;
}  // namespace

human_record* human_get(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_HUMAN) return nullptr;
  for (int i = 0; i < g_human_count; ++i) {
    if (g_humans[i].owner == obj) return &g_humans[i];
  }
  // A full table sets a message and gives null, so callers must handle null even for a valid
  // human.
  if (g_human_count >= HUMAN_RECORD_CAPACITY) {
    msg_set("human records full (%d)", HUMAN_RECORD_CAPACITY);
    return nullptr;
  }
  human_record* h = &g_humans[g_human_count++];
  *h = human_record{};
  h->owner = obj;
  return h;
}

void human_records_clear() {
  for (int i = 0; i < g_human_count; ++i) g_humans[i] = human_record{};
  g_human_count = 0;
}

bool human_is_player(const object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_PLAYER;
}

bool human_is_player_like(const human_record* h) { return h && (human_is_player(h->owner) || h->player_like); }

void human_enter_ragdoll(human_record* h) {
  ++h->ragdoll_entries;
  // A ragdoll state already above 0 is kept, while the counter still rises.
  if (h->ragdoll_state == 0) h->ragdoll_state = 1;
}

void human_stumble(human_record* h, int kind, float strength) {
  ++h->stumbles;
  h->last_stumble_kind = kind;
  h->last_stumble_strength = strength;
}

void human_play_voice_line(human_record* h, int line) { h->voice_line = line; }
void human_set_crouching(human_record* h) { ++h->crouch_sets; }
void human_character_reaction(human_record* h, object*) { ++h->reactions; }

int human_take_item_hit(human_record* h, const vector3&, const vector3&, float strength) {
  ++h->item_hits;
  h->last_item_hit_strength = strength;
  return h->item_hit_result;
}

void human_take_impact(human_record* h, const vector3&, float strength) {
  ++h->impacts;
  h->last_impact_strength = strength;
}

float human_compute_impact_strength(human_record* h, int, object*) { return h->impact_strength; }

human_record* human_from_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  for (int i = 0; i < g_human_count; ++i) {
    if (g_humans[i].owner && g_humans[i].owner->handle == handle) return &g_humans[i];
  }
  // This lookup may add a record and so use up a slot; player_from_handle adds none.
  return human_get(object_from_handle(handle));
}

object* player_from_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  for (int i = 0; i < g_human_count; ++i) {
    if (g_humans[i].owner->handle == handle) return human_is_player(g_humans[i].owner) ? g_humans[i].owner : nullptr;
  }
  object* obj = object_from_handle(handle);
  return human_is_player(obj) ? obj : nullptr;
}
