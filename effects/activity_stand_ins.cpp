#include "effects/activity_stand_ins.h"

#include "base/hook_table.h"
#include "effects/explosions.h"
#include "services/activity_services.h"

namespace {

void note_activities(object*) { ++explosion_service_calls_get().activities; }

}  // namespace

void effects_activity_stand_ins(bool reset) {
  HOOK_STAND_IN(activity_services, activities_notify, note_activities, reset);
}
