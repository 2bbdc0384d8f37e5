#pragma once
// Installs the walker's answers to the characters (the walker a human pilots) and its start-up
// look-up of effects. The walker's replication hooks keep their defaults until the multiplayer
// layer lands.

bool walker_wiring_install();
