#include "game/script_services_wiring.h"

#include "camera/script_services.h"
#include "characters/script_services.h"
#include "script/script_events.h"

namespace {

void object_event(int event, object_handle object) { script_raise_event(event, object, OBJECT_HANDLE_NONE); }

}  // namespace

bool script_services_install() {
  character_script_services_get().script_raise_event = script_raise_event;
  camera_script_services_get().script_event = object_event;
  return true;
}
