/*
 * Keeps the local player as one flag and two positions: creation copies the start into the
 * position, so a start set later counts from the next creation, and forgetting clears only the
 * flag.
 */
#include "characters/player_create.h"

#include "world/level/saved_world.h"

namespace {

bool g_exists = false;
vector3 g_start{};
vector3 g_position{};

}  // namespace

bool player_create() {
  g_exists = true;
  g_position = g_start;
  return true;
}
void player_forget() { g_exists = false; }
bool player_exists() { return g_exists; }
vector3 player_position() { return g_position; }
void player_set_start(const vector3& position) { g_start = position; }

bool player_save_transform(save_transform* out) {
  if (!g_exists) return false;
  out->position = g_position;
  return true;
}
void player_settle_action() {}
