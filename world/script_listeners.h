#pragma once
// Listeners of script events: code that reacts when the game raises an event for an object (a
// mover was damaged or destroyed, streamed in, touched). A listener is registered for one event,
// for every object or for one object's handle; it returns 1 to be removed. The records live in the
// mission scripts' one listener pool (script_services.listener_add), so these hear every raise the
// scripts hear; this layer keeps the handles it gave out.

#include <cstdint>

constexpr int SCRIPT_LISTENERS_MAX = 128;
constexpr uint32_t SCRIPT_LISTENER_ANY_OBJECT = 0xffffffffu;
constexpr int SCRIPT_LISTENER_REMOVE = 1;

// (event, the event's object handle, its second handle, its value, the listener's own data)
using script_listener_fn = int (*)(int event, uint32_t handle, uint32_t other, float value, uint32_t data);

// The listener's handle (>= 0), or -1 when this layer's 128 are in use, the function is null or
// the pool refuses it.
int script_listener_add(int event, uint32_t handle, script_listener_fn fn, uint32_t data);
void script_listener_remove(int listener);
bool script_listener_valid(int listener);
// Raises the event through the scripts (an object, a second handle and a value); the number of this
// layer's listeners whose object matched and that were called.
int script_listeners_dispatch(int event, uint32_t handle, uint32_t other, float value);
void script_listeners_clear();
int script_listeners_count();
