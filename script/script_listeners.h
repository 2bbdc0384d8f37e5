#pragma once
// The listener pool: 4096 records on one list per event id (0..61), through which event nodes and
// the rest of the game hear raised events. The listener lock (re-entrant) serialises registering,
// removing and raising; the pool's own lists have a second lock, always taken after it.

#include "base/sync.h"
#include "services/script_services.h"

class script_event;

constexpr int SCRIPT_LISTENER_POOL_SIZE = 4096;
constexpr int SCRIPT_LISTENER_LISTS = SCRIPT_EVENT_IDS;

critical_section* script_listener_lock();

// The pool's record filled from `filled`, on its id's list; null when the call is null, the id is
// outside 0..61 or the pool is full.
script_listener* script_add_listener(const script_listener& filled);
// Clears a record to {-1, null, null} and gives it back; a pointer outside the pool (or a free
// record) is ignored. The first takes the listener lock; the second expects the caller to hold it.
void script_remove_listener_locked(script_listener* listener);
void script_remove_listener(script_listener* listener);

// Copies the records on the id's list (at most `capacity`) into `out` in list order, under the
// pool's lock; the number copied.
int script_listeners_copy(int event_id, script_listener** out, int capacity);
// Whether the record is still on that id's list; the caller holds the listener lock.
bool script_listener_on(const script_listener* listener, int event_id);

// An event node's listener {its descriptor's id, the node's match test, the node}; null when none
// can be had (the node then never fires).
script_listener* script_listener_register(int event_id, script_event* node);
// The node's listener back to the pool (null is ignored).
void script_listener_remove(script_listener* listener);

int script_listeners_used();
// The most records in use at once since the last clear.
int script_listeners_peak();
void script_listeners_peak_clear();
