#include "world/human_actor.h"

#include "base/hook_table.h"

namespace {

struct human_list {
  human* rows[HUMANS_MAX] = {};
  int count = 0;
};

human_list& list() {
  static human_list instance;
  return instance;
}

void no_action(human*, const char*, int) {}
void no_base_state(human*, const char*, float) {}
bool none_running(const human*, int) { return false; }
bool named_nothing(const human*, const char*) { return false; }
void nothing(human*) {}
void no_blend(human*, const vector3&, const matrix33&, float) {}
void no_push(human*, const vector3&) {}

constexpr human_actor_hooks DEFAULTS{.play_action = no_action,
                                     .set_base_state = no_base_state,
                                     .action_running = none_running,
                                     .action_is = named_nothing,
                                     .action_finish = nothing,
                                     .base_state_is = named_nothing,
                                     .blend_to = no_blend,
                                     .push_away = no_push,
                                     .equip_selected = nothing};
human_actor_hooks g_hooks = DEFAULTS;
const hook_table_registration<human_actor_hooks> REGISTERED("human_actor_hooks", g_hooks, DEFAULTS);

}  // namespace

bool human_register(human* h) {  // MINIMAL: the owner registers its humans
  human_list& l = list();
  if (!h || l.count == HUMANS_MAX) return false;
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i] == h) return false;
  l.rows[l.count++] = h;
  return true;
}

void human_unregister(human* h) {
  human_list& l = list();
  for (int i = 0; i < l.count; ++i)
    if (l.rows[i] == h) {
      l.rows[i] = l.rows[--l.count];
      return;
    }
}

void humans_clear() { list().count = 0; }
int human_count() { return list().count; }
human* human_at(int index) { return index >= 0 && index < list().count ? list().rows[index] : nullptr; }

human* human_actor_from_handle(object_handle handle) {
  for (int i = 0; i < list().count; ++i)
    if (list().rows[i]->handle == handle) return list().rows[i];
  return nullptr;
}

vector3 human_centre(const human* h) { return h->position + h->orientation.up * (h->height * 0.5f); }
vector3 human_eye(const human* h) { return h->position + h->orientation.up * (h->height * 0.93f); }

human_actor_hooks& human_actor_hooks_get() { return g_hooks; }
void human_actor_hooks_reset() { g_hooks = DEFAULTS; }
