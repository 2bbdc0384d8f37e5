#pragma once
// What the mission scripts ask of the user interface: the objective rows named by arguments, the
// HUD's timer element and the mission result screen. The game installs the interface's answers in one place; until then
// no objective is known and the timer goes nowhere.

#include <cstdint>

// What the mission's end tells the result screen.
struct mission_end_record {
  const char* mission = "";
  bool succeeded = false;
  int32_t reward = 0;
  float bonus_multiplier = 1.0f;
  bool no_checkpoint = false;
  bool keep_fade = false;
  const char* district = "";
};

struct script_ui_services {
  // The objectives table row of that name (mission objectives when `mission` is set), as the
  // table's own lookup answers.
  int (*objective_index)(const char* name, bool mission);
  // The shown script timer's text ("1:30") and whether the HUD's timer element is visible.
  void (*hud_timer_text)(const char* text);
  void (*hud_timer_visible)(bool visible);
  // The mission result screen for a mission that ended: false when refused (one is pending), and
  // then the mission flow cleans up at once; the screen runs mission_end_cleanup once done.
  bool (*mission_complete_request)(const mission_end_record& record);
};
script_ui_services& script_ui_services_get();
void script_ui_services_reset();
