#pragma once
// Script events raised by the game for mission scripts.

#include <cstdint>

// Every listener of the event (world/script_listeners.h) is called with its object, its second
// handle and its value.
// MINIMAL: the mission scripts subsystem: the scripts; none hears the event, which is counted, with
// the last event's id, handles and value, for the callers' tests.
void script_raise_event(int event, uint32_t handle_a, uint32_t handle_b);
int script_event_count();
// How many times one event id was raised since the last clear (0 for ids beyond the table).
int script_event_count_of(int event);
int script_last_event();
uint32_t script_last_event_handle(int which);
void script_events_clear();
// An event about one object with a value (a mover's damage fraction); recorded like the others.
void script_raise_event_value(int event, uint32_t handle, float value);
float script_last_event_value();
// An event with two values (levels, or the old and new fractions of a district's morale or
// control); recorded like the others, the values kept in order.
void script_raise_event_values(int event, float value_a, float value_b);
float script_last_event_value_of(int which);
