#pragma once
// Message 84 "explosion_create": the host sends every explosion it applies to the other players;
// a received one is checked (the sender is the host, the row and weapon ids and the handles
// resolve, the numbers are finite and in range) and queued with the force flag, so the copy plays
// its effects, decal and shake without dealing damage.

#include <cstdint>

#include "base/matrix.h"
#include "weapons/weapon_table.h"

class object;
struct explosion_info;

constexpr uint8_t EXPLOSION_MESSAGE_ID = 84;
constexpr int EXPLOSION_MESSAGE_SIZE = 16;  // id, row, two handles, the 72-bit block, weapon
constexpr float EXPLOSION_MESSAGE_ANGLE_RANGE = 3.4557f;
constexpr int EXPLOSION_MESSAGE_ANGLE_BITS = 8;
constexpr float EXPLOSION_MESSAGE_POSITION_RANGE = 512.0f;
constexpr int EXPLOSION_MESSAGE_POSITION_BITS = 16;
constexpr uint16_t NETWORK_HANDLE_NONE = 0xffff;
constexpr int EXPLOSION_OUTBOX_MAX = 32;

struct explosion_message {
  uint8_t row_id = 255;
  uint16_t source = NETWORK_HANDLE_NONE;
  uint16_t owner = NETWORK_HANDLE_NONE;
  vector3 angles;  // pitch, bank, heading
  vector3 position;
  uint8_t weapon_id = WEAPON_ID_NONE;
};

// The bytes of a message; the count written, 0 when `capacity` is too small.
int explosion_message_encode(const explosion_message& m, uint8_t* out, int capacity);
// False, with a reason, for a message of another size or id.
bool explosion_message_decode(const uint8_t* data, int size, explosion_message* out);

// Host: the applied explosion goes to the other players.
void explosion_send(const explosion_info* info, object* source, object* owner, const vector3& position,
                    const matrix33& orientation, int32_t weapon);
// A received message: false, with a reason, when it is refused (nothing is applied).
bool explosion_receive(const uint8_t* data, int size, bool from_host);

// MINIMAL: the multiplayer networking subsystem: the network layer; sent messages wait in a
// loopback outbox (the oldest go when it is full) that it will drain.
int explosion_outbox_count();
const uint8_t* explosion_outbox_at(int index);
void explosion_outbox_clear();
