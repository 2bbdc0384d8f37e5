#include "game/script_services_wiring.h"

#include "ai/campaign/campaign_services.h"
#include "app/mission_flow.h"
#include "script/script_events.h"
#include "script/script_load.h"
#include "services/script_services.h"

namespace {

void object_event(int event, object_handle object) { script_raise_event(event, object, OBJECT_HANDLE_NONE); }

// A mission runs (the bodies of the dead stay while one does).
// MINIMAL: the activities subsystem: the running activities; only the mission flow's running
// mission answers.
bool mission_or_activity_running() { return mission_flow.running_mission >= 0; }
// MINIMAL: the mission scripts subsystem: the mission runtime; a mission runs while the mission
// flow names one (the mission console starts and ends them).
bool mission_running() { return mission_flow.running_mission >= 0; }

void script_event(int event, object_handle a, object_handle b, float) { script_raise_event(event, a, b); }

void script_event(int event, float a, float b) {
  campaign_notice_event(event, a, b);
  script_raise_event_values(event, a, b);
}

}  // namespace

// MINIMAL: the mission scripts subsystem: the other slots of script_services keep their defaults
// (each named in its header) until it lands and installs its own here.
bool script_services_wiring_install() {
  script_services_get().raise_event = script_raise_event;
  script_services_get().mission_or_activity_running = mission_or_activity_running;
  script_services_get().mission_running = mission_running;
  script_services_get().raise_object_event = object_event;
  script_services_get().vehicle_script_event = script_event;
  script_services_get().script_event_values = script_event;
  script_services_get().raise_event_value = script_raise_event_value;
  script_services_get().load_file = world_load_territory_scripts;
  script_services_get().state_save = script_state_save;
  script_services_get().state_load = script_state_load;
  return true;
}
