#pragma once
// The registry rows whose behaviour class is built: the action registry constructs such a row's
// class in the row's slot instead of its table-driven stand-in, so the registry order never
// changes. Each behaviour adds its class to the table in behaviour_rows.cpp.

class ai_action;

// Whether the registry builds the behaviour classes (the game switches them on at start-up; tests
// of the planner alone keep the table's stand-ins).
void ai_behaviour_rows_enable(bool on);

// Constructs the behaviour class of the registry row with this class name (once; a second call
// answers the same object); null when no behaviour owns the row yet.
ai_action* ai_behaviour_row_construct(const char* class_name);
// Whether a behaviour owns the row of that class name.
bool ai_behaviour_row_owned(const char* class_name);
// Destroys the behaviour classes constructed (they leave the registry).
void ai_behaviour_rows_release();
