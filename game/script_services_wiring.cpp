#include "game/script_services_wiring.h"

#include "app/mission_flow.h"
#include "script/script_events.h"
#include "services/script_services.h"

namespace {

void object_event(int event, object_handle object) { script_raise_event(event, object, OBJECT_HANDLE_NONE); }

// A mission runs (the bodies of the dead stay while one does). MINIMAL: the activities are not built:
// only the mission flow's running mission answers.
bool mission_or_activity_running() { return mission_flow.running_mission >= 0; }

}  // namespace

// MINIMAL: the mission scripts are not built; every slot of script_services keeps its default (each
// named in its header) until they land and install theirs here.
bool script_services_wiring_install() {
  script_services_get().script_raise_event = script_raise_event;
  script_services_get().mission_or_activity_running = mission_or_activity_running;
  script_services_get().script_event = object_event;
  return true;
}
