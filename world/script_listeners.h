#pragma once
// Listeners of script events: code that reacts when the game raises an event for an object (a
// mover was damaged or destroyed, streamed in, touched). A listener is registered for one event,
// for every object or for one object's handle; it returns 1 to be removed. The world model keeps
// the table (ladders and destruction's machines register there); the script system dispatches.

#include <cstdint>

constexpr int SCRIPT_LISTENERS_MAX = 128;
constexpr uint32_t SCRIPT_LISTENER_ANY_OBJECT = 0xffffffffu;
constexpr int SCRIPT_LISTENER_REMOVE = 1;

// (event, the event's object handle, its second handle, its value, the listener's own data)
using script_listener_fn = int (*)(int event, uint32_t handle, uint32_t other, float value, uint32_t data);

// Listeners are a fixed table that script_listeners_dispatch walks; the script system's raise
// calls it for every event.
// The listener's handle (>= 0), or -1 when the table is full or the function is null.
int script_listener_add(int event, uint32_t handle, script_listener_fn fn, uint32_t data);
void script_listener_remove(int listener);
bool script_listener_valid(int listener);
// Calls every listener of the event whose object matches (in registration order); the number
// called.
int script_listeners_dispatch(int event, uint32_t handle, uint32_t other, float value);
void script_listeners_clear();
int script_listeners_count();
