#pragma once
// What the mission scripts ask of the user interface: the objective rows named by arguments. The
// game installs the interface's answers in one place; until then no objective is known.

struct script_ui_services {
  // The objectives table row of that name (mission objectives when `mission` is set), as the
  // table's own lookup answers.
  int (*objective_index)(const char* name, bool mission);
};
script_ui_services& script_ui_services_get();
void script_ui_services_reset();
