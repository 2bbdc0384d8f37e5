#pragma once
// The records of the sound stimuli that non-player characters perceive: the common head of every
// stimulus class, the classes buildings raise and the size of the blocks a raised record is copied
// into. The AI keeps the list of raised stimuli; destruction raises through its stimulus hooks.

#include <cstddef>
#include <cstdint>

#include "base/sync.h"

constexpr size_t NPC_SOUND_BLOCK_SIZE = 64;
constexpr int NPC_SOUND_BLOCKS = 128;

enum npc_sound_kind : int32_t {
  NPC_SOUND_BUILDING_DAMAGE = 1,
  NPC_SOUND_BUILDING_COLLAPSE = 2,
  NPC_SOUND_STRESS = 3,
};

// The common head of every stimulus class: the list link, a pointer to the record itself (set on
// the copy) and the class.
struct npc_sound_info {
  slist_entry link{nullptr};
  npc_sound_info* self = nullptr;
  int32_t kind = 0;
};
