#pragma once
// The multiplayer backpacks and the client's self-damage report as the characters' movement uses
// them.

#include <cstdint>

class human;

// MINIMAL: the multiplayer backpacks are not built: no backpack is worn, so the jump factor of the
// active ability is 1.0.
float backpack_jump_factor(const human* h);

// MINIMAL: the match messages are not built: a client's report of damage it did to itself (cause
// 2 a fall) is only recorded, with the last report, until the replication sends it to the host.
struct multi_self_damage_report {
  const human* victim = nullptr;
  float damage = 0.0f;
  int32_t cause = -1;
};
void multi_send_self_damage(human* h, float damage, int cause);
int multi_self_damage_count();
multi_self_damage_report multi_self_damage_last();
void multi_self_damage_clear();
