#include "multi/multi_shots.h"

namespace {

multi_shot_sender g_sender = nullptr;

}  // namespace

void multi_shot_sender_install(multi_shot_sender sender) { g_sender = sender; }

void multi_send_shot(object_handle shooter, const shot_record& shot) {
  if (g_sender) g_sender(MULTI_MESSAGE_SHOT, shooter, shot);
}

void multi_send_bullet_hit(object_handle shooter, const shot_record& hit) {
  if (g_sender) g_sender(MULTI_MESSAGE_BULLET_HIT, shooter, hit);
}

uint16_t multi_weapon_restriction_word() { return 0; }

int32_t multi_next_client_serial() { return -1; }
