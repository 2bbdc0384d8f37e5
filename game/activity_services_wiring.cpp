#include "game/activity_services_wiring.h"

#include "ai/campaign/morale_control.h"
#include "services/activity_services.h"

namespace {

// A building of the occupiers destroyed costs them control of its district, with its message.
constexpr const char* CONTROL_LOST_MESSAGE = "HM_VIZ_PROPERTY_DESTROYED";
constexpr const char* CONTROL_LOST_ICON = "ui_hud_diversion_icon_viz_low";

void control_lost(uint32_t district, float amount, bool with_message) {
  viz_control_change(-amount, district, with_message ? CONTROL_LOST_MESSAGE : nullptr, CONTROL_LOST_ICON);
}

}  // namespace

// MINIMAL: the activities subsystem: the other slots of activity_services keep their defaults (each
// named in its header) until it lands and installs its own here. The district's control loss is the
// world state's answer already.
bool activity_services_wiring_install() {
  activity_services_get().district_control_lose = control_lost;
  return true;
}
