#pragma once
// The listeners through which event nodes hear raised events.

class script_event;
struct script_listener;

// Registers the node on the event id's list; null when no listener can be had.
// MINIMAL: the mission scripts subsystem: the runtime's listener pool; no listener is registered,
// so an event node never fires.
script_listener* script_listener_register(int event_id, script_event* node);
// Removes a listener registered above (null is ignored).
void script_listener_remove(script_listener* listener);
