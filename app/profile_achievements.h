#pragma once
// Achievements of the active user, kept by the online service. Awards are written only while
// achievements are active (not during a cheat-tainted or non-tracked game).

#include <cstddef>

// Set while achievements may be written.
extern bool achievements_active;

// Whether the active user has earned achievement `id`; false for an unknown id.
bool achievement_earned(int id);
// Records achievement `id` for the active user. False without writing while achievements are not
// active, for an unknown id, or when the service cannot store it (with a reason).
bool achievement_award(int id);

// How far an achievement's criteria are met.
struct achievement_criteria {
  int met;
  int total;
};
// Writes "MENU_ACHIEVEMENT_COMPLETE" when every criterion is met, "MENU_ACHIEVEMENT_INCOMPLETE"
// for an unmet single criterion, else "%i/%i"; returns the fraction met (0 to 1).
float achievement_progress_text(const achievement_criteria& criteria, char* out, size_t size);
