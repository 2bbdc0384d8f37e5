/*
 * Supplies the multiplayer services' network handle from the player's own object handle, passing
 * `reset` on to the hook macro.
 */
#include "characters/multiplayer_stand_ins.h"

#include "base/hook_table.h"
#include "services/multiplayer_services.h"
#include "world/object.h"

namespace {

uint32_t handle_as_network_handle(const player* p) { return reinterpret_cast<const object*>(p)->handle; }

}  // namespace

void character_multiplayer_stand_ins(bool reset) {
  HOOK_STAND_IN(multiplayer_services, network_handle, handle_as_network_handle, reset);
}
