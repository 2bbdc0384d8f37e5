#pragma once
// The multiplayer backpacks and the client's self-damage report as the characters' movement uses
// them.

class human;

// MINIMAL: the multiplayer modes subsystem: the backpacks; none is worn, so the jump factor of the
// active ability is 1.0.
float backpack_jump_factor(const human* h);

// MINIMAL: the multiplayer networking subsystem: the match messages; a client's report of damage it
// did to itself (cause 2 a fall) goes nowhere until the replication sends it to the host.
void multi_send_self_damage(human* h, float damage, int cause);
