#pragma once
// Script events: how the game reports a happening to the mission scripts. A raise calls every
// listener of the record's id in registration order; event nodes match the record against their
// arguments there, and count a firing of a repeatable script at the moment it happens.

#include <cstdint>

#include "services/script_services.h"

struct script_event_descriptor;

// Calls the listeners of the record's id; ids outside 0..61 call nothing. A raise made off the
// main thread is queued (at most SCRIPT_EVENTS_QUEUED) and delivered at the start of the next
// script_process, so conditions and actions only ever run on the main thread.
void script_raise_event(const script_event_record& record);
// Records of the usual shapes: two handles; one handle with a value (kept in the third word); two
// values (the first two words).
void script_raise_event(int event, uint32_t handle_a, uint32_t handle_b);
void script_raise_event_value(int event, uint32_t handle, float value);
void script_raise_event_values(int event, float value_a, float value_b);

constexpr int SCRIPT_EVENTS_QUEUED = 256;
// Raises the records queued from other threads, in the order they came (script_process does,
// first); the number delivered.
int script_events_deliver_queued();

// An event node's listener call: the node's match test against the record, the firing count, and
// for a repeatable script its condition at once. Gives the match test's answer (0, 1 or 2).
int script_event_on_raise(const script_event_record* record, script_listener* listener);

// An atom whose match test answered 1 or 2, and how often.
struct script_matched_atom {
  const script_event_descriptor* atom = nullptr;
  int count = 0;
};
constexpr int SCRIPT_MATCHED_ATOMS = 32;

// Raises since the last clear: in all, of one id, and of the records queued from other threads;
// and the match tests that answered 1 or 2, in all and by atom (the first SCRIPT_MATCHED_ATOMS
// atoms matched, in that order; later ones count in all only).
struct script_event_statistics {
  int raised = 0;
  int of_id[SCRIPT_EVENT_IDS] = {};
  int queued = 0;
  int dropped = 0;  // queued raises refused because the queue was full
  int matched = 0;
  script_matched_atom matched_atoms[SCRIPT_MATCHED_ATOMS];
  int matched_atom_count = 0;
};
const script_event_statistics& script_events_statistics();
void script_events_statistics_clear();
