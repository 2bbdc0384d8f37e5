#include "physics/human_proxy_state.h"

#include "base/message.h"
#include "world/object.h"
#include "world/world.h"

namespace {
human_record g_humans[HUMAN_RECORD_CAPACITY];
int g_human_count = 0;
}  // namespace

human_record* human_get(object* obj) {
  if (!obj || obj->type != OBJECT_TYPE_HUMAN) return nullptr;
  for (int i = 0; i < g_human_count; ++i) {
    if (g_humans[i].owner == obj) return &g_humans[i];
  }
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

human_record* human_from_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  for (int i = 0; i < g_human_count; ++i) {
    if (g_humans[i].owner && g_humans[i].owner->handle == handle) return &g_humans[i];
  }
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
