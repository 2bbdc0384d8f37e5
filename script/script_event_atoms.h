#pragma once
// The event atoms with arguments: each tests a raised record against its node's arguments and
// answers 0 (no match), 1 (a match; the node stops listening) or 2 (a match; it keeps listening).
// Words are compared as the record carries them; where a test names a class (a building, a
// restricted area, a squad, a patrol node, a human, a vehicle), a handle that does not resolve to
// it answers 0.

// Registers them on the event list; false with a reason.
bool script_register_event_atoms();
