#pragma once
// Installs the walker's answers to the characters (the walker a human pilots) and its start-up
// look-up of effects. The walker's replication hooks keep their defaults until the multiplayer
// layer lands.

bool walker_wiring_install();

class player;
struct interaction_candidate;
// The player's offer while he drives a walker that is not mounting and aims at another vehicle
// within reach: the walker mounts it.
bool walker_mount_candidate(player* p, interaction_candidate* out);
