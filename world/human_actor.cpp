/*
 * Tracks the humans in play as an unordered, packed array of pointers, resolves handles and plain
 * objects to them, and holds the replaceable table of animation and character calls. The array
 * owns nothing: whoever registers a human must unregister it before the object goes away, or
 * look-ups would read a dead pointer.
 */
#include "world/human_actor.h"

#include "base/hook_table.h"
#include "world/world.h"

namespace {

struct human_list {
  human_actor* rows[HUMANS_MAX] = {};
  int count = 0;
};

human_list& list() {
  static human_list instance;
  return instance;
}

void no_action(human_actor*, const char*, int) {}
void no_base_state(human_actor*, const char*, float) {}
bool none_running(const human_actor*, int) { return false; }
bool named_nothing(const human_actor*, const char*) { return false; }
void nothing(human_actor*) {}
int no_frames(const human_actor*, int) { return -1; }
void no_blend(human_actor*, const vector3&, const matrix33&, float) {}
void no_push(human_actor*, const vector3&) {}

// Every entry is filled, so callers can call through the table without a null test before the
// characters install theirs.
constexpr human_actor_hooks DEFAULTS{.play_action = no_action,
                                     .set_base_state = no_base_state,
                                     .action_running = none_running,
                                     .action_is = named_nothing,
                                     .action_finish = nothing,
                                     .action_frames = no_frames,
                                     .base_state_is = named_nothing,
                                     .blend_to = no_blend,
                                     .push_away = no_push,
                                     .equip_selected = nothing};
human_actor_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(human_actor_hooks, g_hooks, DEFAULTS);

bool human_register(human_actor* h) {
  human_list& l = list();
  if (!h || l.count == HUMANS_MAX) return false;
  // A second row for the same human would survive human_unregister, which removes only the first
  // match.
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i] == h) return false;
  l.rows[l.count++] = h;
  return true;
}

void human_unregister(human_actor* h) {
  human_list& l = list();
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i] == h) {
      // The last row fills the gap: removing index 1 of 4 moves row 3 to index 1 and leaves 3.
      // Indices are therefore not stable, and a forward loop over human_at that unregisters as it
      // goes would skip the moved human.
      l.rows[i] = l.rows[--l.count];
      return;
    }
}

void humans_clear() { list().count = 0; }
int human_count() { return list().count; }
human_actor* human_at(int index) { return index >= 0 && index < list().count ? list().rows[index] : nullptr; }

human_actor* human_actor_from_handle(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  const human_list& l = list();
  // The world's handle table names the object at once, and a registered human is then found by
  // its address among the rows without reading every human's handle (handles are unique, so an
  // object the table holds that is no row is no human); the scan by handle is left for humans the
  // table does not hold.
  if (const object* o = object_from_handle_any(&world_main(), handle); o && o->handle == handle) {
    for (int i = 0; i < l.count; ++i)
      if (l.rows[i] == o) return l.rows[i];
    return nullptr;
  }
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i]->handle == handle) return l.rows[i];
  return nullptr;
}

human_actor* human_actor_of(object* obj) {
  // Goes by type and class alone, so it also answers for a human that is not registered.
  return obj && obj->type == OBJECT_TYPE_HUMAN ? dynamic_cast<human_actor*>(obj) : nullptr;
}

vector3 human_centre(const human_actor* h) { return h->position + h->orientation.up * (h->height * 0.5f); }
vector3 human_eye(const human_actor* h) { return h->position + h->orientation.up * (h->height * 0.93f); }

human_actor_hooks& human_actor_hooks_get() { return g_hooks; }
void human_actor_hooks_reset() { g_hooks = DEFAULTS; }
