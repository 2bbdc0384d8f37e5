/*
 * Turns plain objects and handles into human records or the player, answering null or false for
 * everything else.
 */
#include "physics/human_proxy_state.h"

#include "world/object.h"

human_record* human_get(object* obj) {
  // The cast still yields null when an object has the human type but is not a human_record.
  return obj && obj->type == OBJECT_TYPE_HUMAN ? dynamic_cast<human_record*>(obj) : nullptr;
}

bool human_is_player(const object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_PLAYER;
}

bool human_is_player_like(const human_record* h) { return h && (human_is_player(h) || h->player_like); }

human_record* human_record_from_handle(object_handle handle) { return human_get(human_actor_from_handle(handle)); }

object* player_object_from_handle(object_handle handle) {
  human_actor* h = human_actor_from_handle(handle);
  return human_is_player(h) ? h : nullptr;
}
