#include "characters/human_vehicle.h"

namespace {
human_vehicle_fn g_fn = nullptr;
}

void human_vehicle_set(human_vehicle_fn fn) { g_fn = fn; }

object_handle human_vehicle_handle(object* human) { return g_fn && human ? g_fn(human) : OBJECT_HANDLE_NONE; }
