#pragma once
// What the mission scripts ask of the user interface: the objective rows named by arguments and the
// HUD's timer element. The game installs the interface's answers in one place; until then no
// objective is known and the timer goes nowhere.

struct script_ui_services {
  // The objectives table row of that name (mission objectives when `mission` is set), as the
  // table's own lookup answers.
  int (*objective_index)(const char* name, bool mission);
  // The shown script timer's text ("1:30") and whether the HUD's timer element is visible.
  void (*hud_timer_text)(const char* text);
  void (*hud_timer_visible)(bool visible);
};
script_ui_services& script_ui_services_get();
void script_ui_services_reset();
