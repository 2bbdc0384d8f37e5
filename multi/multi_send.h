#pragma once
// Messages the host sends to every other machine of the match.

#include <cstdint>

// MINIMAL: the multiplayer networking subsystem: the network sessions; a reliable message to every
// other machine goes nowhere.
void multi_send_reliable_to_all(const uint8_t* bytes, int count);
