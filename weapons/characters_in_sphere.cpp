/*
 * Scans the world's list of humans in list order and keeps the living ones whose position is
 * within the radius, edge included; when more than `max` qualify, the first listed win, not the
 * nearest.
 */
#include "weapons/characters_in_sphere.h"

#include "characters/human.h"
#include "characters/player.h"
#include "world/world.h"

int weapon_characters_in_sphere(const vector3& centre, float radius, object** out, int max, bool players_only) {
  world& wm = world_main();
  if (!wm.objects) return 0;
  const world_object_list& list = wm.type_lists[OBJECT_TYPE_HUMAN];
  int n = 0;
  for (int i = 0; i < list.count && n < max; ++i) {
    human* h = human_of(wm.objects[list.items[i]]);
    if (!h || h->is_dead() || h->is_being_destroyed()) continue;
    if (players_only && !player_from_handle(h->handle)) continue;
    if (vector3_distance_squared(h->position, centre) <= radius * radius) out[n++] = h;
  }
  return n;
}
