#pragma once
// Shared inside the destruction queue's files: the queue's storage and the checks every adder and
// the pass use.

#include "destruction/destruction_queue.h"

struct destruction_queue_storage {
  destruction_request records[DESTRUCTION_QUEUE_CAPACITY];
  int count = 0;
  int pass_count = 0;
};
destruction_queue_storage& destruction_queue_storage_get();
destruction_handler destruction_handler_get(int kind);

// Claims and initialises the next record (null with a message when full); the caller holds the lock.
destruction_request* destruction_queue_claim();
// The used vectors from the raw ones (the network quantisers on a networked non-client).
void destruction_request_finalise(destruction_request* request);

// A building a request may act on: it exists and is not being destroyed.
object* destruction_live_target(object_handle handle);
bool destruction_piece_in(object* building, int piece);
bool destruction_link_in(object* building, int link);
// The adders' entry test: off the authority only replayed requests pass.
bool destruction_may_add(bool from_network);
// A live target and finite vectors, else null with a message.
object* destruction_checked_target(object_handle target, const vector3& position, const vector3& direction);
bool destruction_finite(const vector3& v);

// The pass's network side.
struct destruction_network_pass {
  int number = 0;
  bool frame_ready = false;
  bool stop = false;  // an authority before the round: nothing is handled
};
destruction_network_pass destruction_network_prepare();
void destruction_network_finish(int handled, bool frame_ready);
void destruction_history_reset();
