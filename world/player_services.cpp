/*
 * Keeps two globals behind accessors; the switch is returned by reference, so callers also write
 * through it.
 */
#include "world/player_services.h"

namespace {

bool g_follow_player = true;
object_handle g_player_vehicle = OBJECT_HANDLE_NONE;

}  // namespace

bool& stream_follow_player() { return g_follow_player; }

object_handle local_player_vehicle_handle() { return g_player_vehicle; }

void local_player_set_vehicle(object_handle vehicle) { g_player_vehicle = vehicle; }
