#include "characters/human_damage.h"

#include "world/object.h"

namespace {

constexpr int KILL_CAPACITY = 256;
object_handle g_kills[KILL_CAPACITY];
int g_kill_count = 0;
int g_damage_count = 0;
human_damage_record g_last_damage;

}  // namespace

void human_apply_damage(object* victim, object*, float amount, int hit_kind, object*, uint32_t flags) {
  if (!victim || victim->type != 0) return;
  if (amount != -1.0f || !(flags & HUMAN_DAMAGE_KILL)) {
    ++g_damage_count;
    g_last_damage = human_damage_record{victim->handle, amount, hit_kind, flags};
    return;
  }
  if (human_is_killed(victim) || g_kill_count == KILL_CAPACITY) return;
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

void human_kills_clear() {
  g_kill_count = 0;
  g_damage_count = 0;
  g_last_damage = human_damage_record{};
}

int human_damage_count() { return g_damage_count; }

human_damage_record human_damage_last() { return g_last_damage; }
