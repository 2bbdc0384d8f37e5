#pragma once
// Messages the host sends to every other machine of the match.

#include <cstdint>

constexpr int MULTI_SENT_RECORDS = 16;
constexpr int MULTI_SENT_BYTES_MAX = 64;

// One message as it was sent.
struct multi_sent_message {
  uint8_t bytes[MULTI_SENT_BYTES_MAX] = {};
  int count = 0;
};

// MINIMAL: the network sessions are not built: a reliable message to every other machine is only
// recorded (the last MULTI_SENT_RECORDS, each cut at MULTI_SENT_BYTES_MAX bytes).
void multi_send_reliable_to_all(const uint8_t* bytes, int count);
int multi_sent_count();
const multi_sent_message* multi_sent_at(int index);
void multi_sent_clear();
