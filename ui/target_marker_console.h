#pragma once
// The ground markers' console commands: "target_marker_add OBJECT RADIUS [X Z]" puts a marker of the
// radius on the object (a handle in C form, or "player"), at the offset (X, 0, Z) in its frame;
// "target_marker_remove OBJECT" takes the object's markers away.

// Registers the commands once; false when the console refuses one.
bool target_marker_console_register();
