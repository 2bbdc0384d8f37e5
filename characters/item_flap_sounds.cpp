/*
 * Keeps one sound and position per owner in a fixed table that the setter fills and the lookup
 * searches linearly; a null owner marks a free slot.
 */
#include "characters/item_flap_sounds.h"

#include "base/message.h"

namespace {

struct owner_sound {
  const object* owner = nullptr;
  int sound = -1;
  vector3 position;
};

owner_sound g_sounds[CLOTH_OWNER_SOUNDS];

}  // namespace

// missing: the items' own flap sounds; they come from this small table.
int item_flap_sound(const object* owner, vector3* position) {
  for (const owner_sound& s : g_sounds) {
    if (owner && s.owner == owner) {
      if (position) *position = s.position;
      return s.sound;
    }
  }
  return -1;
}

bool cloth_owner_set_flap_sound(const object* owner, int sound_id, const vector3& position) {
  owner_sound* free_slot = nullptr;
  for (owner_sound& s : g_sounds) {
    if (s.owner == owner) {
      free_slot = &s;
      break;
    }
    // An owner's own entry may lie behind a freed slot, so the scan goes on; stopping here could
    // store the owner twice.
    if (!s.owner && !free_slot) free_slot = &s;
  }
  if (!free_slot) {
    msg_set("cloth owners: more than %d flap sounds", CLOTH_OWNER_SOUNDS);
    return false;
  }
  *free_slot = sound_id < 0 ? owner_sound{} : owner_sound{owner, sound_id, position};
  return true;
}
