#pragma once
// The nine argument-less events that always match and the fourteen actions that do nothing.

// Registers them on the event and action lists; false with a reason.
bool script_register_basic_atoms();
