#include "game/script_services_wiring.h"

#include "camera/script_services.h"
#include "characters/script_services.h"
#include "destruction/script_services.h"
#include "script/script_events.h"

namespace {

void object_event(int event, object_handle object) { script_raise_event(event, object, OBJECT_HANDLE_NONE); }

}  // namespace

// MINIMAL: the mission scripts are not built; every slot of destruction_script_services keeps its default (each
// named in its header) until they land and install theirs here.
bool script_services_wiring_install() {
  character_script_services_get().script_raise_event = script_raise_event;
  camera_script_services_get().script_event = object_event;
  return true;
}
