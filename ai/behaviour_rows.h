#pragma once
// The registry rows whose behaviour class is built: the action registry constructs such a row's
// class in the row's slot instead of its table-driven stand-in, so the registry order never
// changes. Each behaviour adds its class to the table in behaviour_rows.cpp.

class ai_action;

// Constructs the behaviour class of the registry row with this class name (once; a second call
// answers the same object); null when no behaviour owns the row yet.
ai_action* ai_behaviour_row_construct(const char* class_name);
// Whether a behaviour owns the row of that class name.
bool ai_behaviour_row_owned(const char* class_name);
// MINIMAL: whether the built classes take their rows; off, every row keeps its table stand-in. Off
// in the game until the demo scenes' checks expect an NPC that fights back; the behaviour tests
// turn it on before the registry is built.
void ai_behaviour_rows_enable(bool on);
// Destroys the behaviour classes constructed (they leave the registry).
void ai_behaviour_rows_release();
