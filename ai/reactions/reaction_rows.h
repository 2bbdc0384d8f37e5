#pragma once
// The registry rows of the reactions and the investigations: their classes, constructed in their
// rows' slots when the behaviour rows are switched on (ai/behaviour_rows.h).

class ai_action;

// The class of the row (once; a second call answers the same object); null for another row.
ai_action* ai_reaction_row_construct(const char* class_name);
bool ai_reaction_row_owned(const char* class_name);
// Destroys the classes constructed.
void ai_reaction_rows_release();
