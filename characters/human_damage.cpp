#include "characters/human_damage.h"

#include "world/object.h"

namespace {

constexpr int k_kill_capacity = 256;
object_handle g_kills[k_kill_capacity];
int g_kill_count = 0;

}  // namespace

void human_apply_damage(object* victim, object*, float amount, int, object*, uint32_t flags) {
  if (!victim || victim->type != 0 || amount != -1.0f || !(flags & HUMAN_DAMAGE_KILL)) return;
  if (human_is_killed(victim) || g_kill_count == k_kill_capacity) return;
  g_kills[g_kill_count++] = victim->handle;
}

bool human_is_killed(const object* human) {
  if (!human) return false;
  for (int i = 0; i < g_kill_count; ++i) {
    if (g_kills[i] == human->handle) return true;
  }
  return false;
}

int human_kill_count() { return g_kill_count; }

void human_kills_clear() { g_kill_count = 0; }
