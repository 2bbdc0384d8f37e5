#include "script/script_listeners.h"

script_listener* script_listener_register(int, script_event*) { return nullptr; }

void script_listener_remove(script_listener*) {}
