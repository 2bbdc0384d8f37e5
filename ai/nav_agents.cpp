/*
 * Turns a human into the agent record navigation works with, and counts a team's characters in one
 * navigation cell. The count visits the NPCs through a callback that compares team and cached
 * cell, and does not leave out a character asking about its own cell.
 */
#include "ai/nav_agents.h"

#include <algorithm>

#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "characters/npc.h"

namespace {

// The human flag word's bit 10: the human routes along navpoints.
constexpr uint32_t HUMAN_ROUTES_ALONG_NAVPOINTS = 0x400;

struct crowd_count {
  uint64_t cell;
  int32_t team;
  int count;
};

void count_crowd(npc* n, void* user) {
  auto* c = static_cast<crowd_count*>(user);
  if (n->team != c->team) return;
  const int32_t* words = n->loco.nav_cells;
  // The first word is the low half, so words 5 and 2 give 0x200000005. Casting to uint32_t first
  // keeps a negative low word from sign-extending over the high half.
  const uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(words[0])) |
                     static_cast<uint64_t>(static_cast<uint32_t>(words[1])) << 32;
  if (h == c->cell) ++c->count;
}

}  // namespace

nav_agent nav_agent_of(const human* h) {
  nav_agent a;
  if (!h) return a;
  a.handle = h->handle;
  a.position = h->position;
  // The larger speed counts, so a human just setting off is not taken as standing.
  a.speed = std::max(h->current_speed, h->desired_speed);
  a.team = h->team;
  if (h->type == OBJECT_TYPE_HUMAN && h->subtype == OBJECT_SUBTYPE_NPC) a.flags |= NAV_AGENT_NPC;
  if (human_get_target(h) != nullptr) a.flags |= NAV_AGENT_HAS_TARGET;
  if (h->move_mode == HUMAN_MODE_PATH_2) a.flags |= NAV_AGENT_DIRECT_MODE;
  if (h->human_flags[0] & HUMAN_ROUTES_ALONG_NAVPOINTS) a.flags |= NAV_AGENT_ALONG_NAVPOINTS;
  return a;
}

const nav_agent* nav_agent_fill(const human* h, nav_agent* out) {
  if (!h || !out) return nullptr;
  *out = nav_agent_of(h);
  return out;
}

int nav_agents_in_cell(uint64_t cell, int32_t team) {
  crowd_count c{cell, team, 0};
  npcs_for_each(count_crowd, &c);
  return c.count;
}
