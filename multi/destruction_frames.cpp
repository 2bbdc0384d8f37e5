/*
 * Works on one global state. Opening a frame advances its number and empties the record list,
 * appending fills the list, and sending adds its length to the totals and closes the frame.
 * Sending does not touch the object lists, so they are cleared by their own call.
 */
#include "multi/destruction_frames.h"

destruction_frames_state g_destruction_frames;

// Also restores the defaults the match queries answer with: round running, sender is host, vehicle
// damage allowed.
void destruction_frames_reset() { g_destruction_frames = destruction_frames_state{}; }

uint16_t multi_destruction_frame_number() { return g_destruction_frames.frame_number; }
bool multi_destruction_frame_is_open() { return g_destruction_frames.frame_open; }

void multi_destruction_frame_open() {
  // Sixteen bits wide: after 65535 the number wraps to 0. The first frame after a reset is 1.
  ++g_destruction_frames.frame_number;
  g_destruction_frames.frame_open = true;
  g_destruction_frames.appended = 0;
}

void multi_destruction_frame_append(int kind) {
  destruction_frames_state& f = g_destruction_frames;
  // A record past the capacity is dropped and not counted, so records_sent leaves it out too.
  if (f.appended < DESTRUCTION_FRAME_RECORD_CAPACITY) f.appended_kinds[f.appended++] = kind;
}

void multi_destruction_frame_clear_open() { g_destruction_frames.frame_open = false; }

void multi_destruction_frame_send() {
  destruction_frames_state& f = g_destruction_frames;
  ++f.frames_sent;
  f.records_sent += f.appended;
  f.frame_open = false;
}

destruction_frame_lists& multi_destruction_frame_lists() { return g_destruction_frames.lists; }
// Assigns in place, so a reference obtained from multi_destruction_frame_lists stays valid and
// sees the emptied lists.
void multi_destruction_frame_lists_clear() { g_destruction_frames.lists = destruction_frame_lists{}; }

bool multi_destruction_frame_due() { return g_destruction_frames.received_due; }

void multi_destruction_frame_finish_received() {
  ++g_destruction_frames.received_finished;
  g_destruction_frames.received_due = false;
}

void multi_destruction_quantize_event(const vector3& raw, vector3* used) { *used = raw; }

int multi_round_state() { return g_destruction_frames.round_state; }
bool multi_sender_is_host() { return g_destruction_frames.sender_is_host; }
bool multi_vehicle_damage_allowed() { return g_destruction_frames.vehicle_damage_allowed; }
uint16_t multi_network_handle(const object*) { return 0; }
void multi_destruction_frame_transforms(const object*, const object*) {}
