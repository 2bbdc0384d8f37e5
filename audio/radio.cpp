/*
 * Keeps the newest requests in a ring indexed by the running request number, so a request is
 * overwritten once sixteen newer ones have followed it.
 */
#include "audio/radio.h"

namespace {

struct radio_state {
  radio_request kept[RADIO_REQUESTS_KEPT];
  int count = 0;  // every request since the clear
};

radio_state g_radio;

}  // namespace

void radio_line_request_from_character(int line, object_handle speaker, int priority) {
  if (line < 0) return;
  g_radio.kept[g_radio.count % RADIO_REQUESTS_KEPT] = radio_request{line, speaker, priority};
  ++g_radio.count;
}

int radio_request_count() { return g_radio.count; }

const radio_request* radio_request_at(int index) {
  // After 20 requests, indices 4 to 19 answer and index 3 gives null.
  if (index < 0 || index >= g_radio.count || index < g_radio.count - RADIO_REQUESTS_KEPT) return nullptr;
  return &g_radio.kept[index % RADIO_REQUESTS_KEPT];
}

void radio_requests_clear() { g_radio = radio_state(); }
