/*
 * Forwards shots and bullet hits to one installed callback, numbers the objects a client creates,
 * and tells which weapon classes have their projectiles created by the shooter's machine. The
 * callback, client number and counter are shared by the whole process.
 */
#include "multi/multi_shots.h"

#include "app/match_state.h"
#include "weapons/weapon_table.h"

namespace {

constexpr int CLIENT_NUMBER_BITS = 8;
// The 23 counter bits shifted up by 8 fill bits 8 to 30, leaving the sign bit clear.
constexpr uint32_t CLIENT_COUNTER_MASK = 0x7fffffu;  // a serial stays positive, never -1

multi_shot_sender g_sender = nullptr;
int g_client_number = 0;
uint32_t g_client_counter = 0;

}  // namespace

void multi_shot_sender_install(multi_shot_sender sender) { g_sender = sender; }

void multi_send_shot(object_handle shooter, const shot_record& shot) {
  if (g_sender) g_sender(MULTI_MESSAGE_SHOT, shooter, shot);
}

void multi_send_bullet_hit(object_handle shooter, const shot_record& hit) {
  if (g_sender) g_sender(MULTI_MESSAGE_BULLET_HIT, shooter, hit);
}

uint16_t multi_weapon_restriction_word() { return 0; }

int32_t multi_next_client_serial() {
  if (!multi_match_active() || multi_is_host()) return -1;
  // Advanced before use: client 3 gets (1 << 8) | 3 = 259 first, then 515. After 0x7fffff the
  // counter wraps to 0, so serials eventually repeat.
  g_client_counter = (g_client_counter + 1) & CLIENT_COUNTER_MASK;
  return static_cast<int32_t>((g_client_counter << CLIENT_NUMBER_BITS) |
                              (static_cast<uint32_t>(g_client_number) & 0xffu));
}

int multi_local_client_number() { return g_client_number; }
void multi_local_client_number_set(int number) { g_client_number = number; }

bool multi_projectile_created_by_client(const weapon_info* row) {
  if (!row) return false;
  switch (row->weapon_class) {
    case WEAPON_CLASS_BULLET:
    case WEAPON_CLASS_LAUNCHER:
    case WEAPON_CLASS_THROWN_CHARGE:
    case WEAPON_CLASS_THROWN_MINE:
    case WEAPON_CLASS_THROWN_GRENADE:
    case WEAPON_CLASS_GRINDER:
    case WEAPON_CLASS_NANO_RIFLE:
    case WEAPON_CLASS_SINGULARITY_BOMB:
    case WEAPON_CLASS_REPAIR: return true;
    default: return false;
  }
}
