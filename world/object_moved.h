#pragma once
// The moved-objects list: objects whose transform or render state changed this frame, carried
// to the render side once a frame by calling their update_render.

#include <cstdint>

class object;

constexpr int MOVED_OBJECTS_MAX = 8192;

// Stores the position-changed bit in flags C and requests a render sync (bit 1).
void object_mark_moved(object* obj, bool position_changed);
// Request bits 0..3 of `bits` become render-sync requests 1..4; flags C stay.
void object_mark_dirty(object* obj, uint8_t bits);
void object_mark_moved_recursive(object* obj, bool position_changed);
// Calls update_render of every queued object that is not being destroyed and has a handle, clears
// every queued object's requests and empties the list.
void objects_moved_pass(float frame_time = 0.0f);
// Takes an object out of the list (it is leaving the world).
void objects_moved_forget(object* obj);
int objects_moved_count();
void objects_moved_clear();
