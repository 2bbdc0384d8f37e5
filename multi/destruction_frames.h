#pragma once
// What the destruction queue asks of the network layer (destruction/destruction_network.h and the
// queue's round and sender hooks): numbered destruction frames that carry the handled requests to
// the other machines, the per-frame lists of objects the fracture pass made or removed, the
// quantisers that make every machine handle the same vectors, and the sender's role.

#include <cstdint>

#include "base/vector.h"
#include "destruction/destruction_network.h"

class object;

constexpr int DESTRUCTION_FRAME_RECORD_CAPACITY = 1024;

// MINIMAL: the multiplayer networking subsystem: the network layer; frames are recorded here (tests
// read them) and never sent, and the received side answers from the fields a test sets.
struct destruction_frames_state {
  uint16_t frame_number = 0;
  bool frame_open = false;
  int appended = 0;  // records appended to the open frame
  int appended_kinds[DESTRUCTION_FRAME_RECORD_CAPACITY] = {};
  int frames_sent = 0;
  int records_sent = 0;
  destruction_frame_lists lists;
  // Received side.
  bool received_due = false;
  int received_finished = 0;
  // Match state read by the destruction layer.
  int round_state = 1;         // 0 before the round, 1 running, 2 after
  bool sender_is_host = true;  // the role of the machine whose request is being replayed
  bool vehicle_damage_allowed = true;
};
extern destruction_frames_state g_destruction_frames;
void destruction_frames_reset();

// The sending side.
uint16_t multi_destruction_frame_number();
bool multi_destruction_frame_is_open();
// Increments the frame number and opens a frame.
void multi_destruction_frame_open();
void multi_destruction_frame_append(int kind);
void multi_destruction_frame_clear_open();
// Completes the open frame (if any) with the lists and sends it.
void multi_destruction_frame_send();
destruction_frame_lists& multi_destruction_frame_lists();
void multi_destruction_frame_lists_clear();

// The receiving side: a received frame is due for this pass; finishing it gives the new objects
// the identities the authority gave them.
bool multi_destruction_frame_due();
void multi_destruction_frame_finish_received();

// MINIMAL: the multiplayer networking subsystem: the quantisers; they copy the raw value to the
// used one.
void multi_destruction_quantize_event(const vector3& raw, vector3* used);

int multi_round_state();
bool multi_sender_is_host();
bool multi_vehicle_damage_allowed();
// MINIMAL: the multiplayer networking subsystem: the objects' 16-bit network handles; 0 (none).
uint16_t multi_network_handle(const object* obj);
// MINIMAL: the multiplayer networking subsystem: the transforms of a contact's two objects in the
// frame; nothing takes them.
void multi_destruction_frame_transforms(const object* a, const object* b);
