#pragma once
// What the walker asks of the multiplayer layer above it: its registration as a replicated object,
// the exchange of its state with the network layer before each pre-physics step and of its attack
// counts when a command starts.

class object;
class walker;

struct walker_hooks {
  // Registers the object with the match's replication in the class given.
  void (*multi_object_register)(object* obj, int replication_class);
  // The walker's replication record: sends a local walker's state and applies a remote one's
  // (setting `network_placed` when it places the walker).
  void (*multi_exchange)(walker* w);
  // Hands the walker's attack counts (melee actions 534-537, then the charge) to the network layer.
  void (*exchange_attack_counts)(walker* w);
};
walker_hooks& walker_hooks_get();
void walker_hooks_reset();
