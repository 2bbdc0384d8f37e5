#include "multi/multi_backpack.h"

namespace {

int g_count = 0;
multi_self_damage_report g_last;

}  // namespace

float backpack_jump_factor(const human*) { return 1.0f; }

void multi_send_self_damage(human* h, float damage, int cause) {
  ++g_count;
  g_last = multi_self_damage_report{h, damage, cause};
}

int multi_self_damage_count() { return g_count; }

multi_self_damage_report multi_self_damage_last() { return g_last; }

void multi_self_damage_clear() {
  g_count = 0;
  g_last = multi_self_damage_report{};
}
