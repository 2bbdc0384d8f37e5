/*
 * Keeps one shared list of road nodes near the player, refilled by an outward search along the
 * roads and handed out by reference, so readers see each rebuild in place.
 */
#include "ai/road_spawn_points.h"

#include "ai/civilian/ambient_road_routes.h"
#include "characters/player.h"
#include "world/level_objects/path_road.h"

namespace {

road_spawn_point_list g_points;

void keep(const road_position& at, float distance, void*) {
  // A full list keeps the nearest points: the search hands them over nearest first.
  if (g_points.count >= ROAD_SPAWN_POINTS_MAX) return;
  g_points.items[g_points.count++] = {at.road->handle, distance, static_cast<uint16_t>(at.node)};
}

}  // namespace

const road_spawn_point_list& road_spawn_points() { return g_points; }

void road_spawn_points_clear() { g_points = road_spawn_point_list{}; }

void road_spawn_points_update_at(const vector3& player) {
  object_path_road* road = path_road_find_nearest(player, false, ROAD_SPAWN_POINTS_SEARCH_LIMIT);
  const int node = road ? road_nearest_node(road, player) : -1;
  // With no road in reach the old list stays as it is.
  if (!road || node < 0) return;
  if (g_points.refreshed) {
    const bool moved = vector3_distance_squared(player, g_points.refreshed_at) >= ROAD_SPAWN_POINTS_MOVE_SQUARED;
    const bool other_node = road->handle != g_points.origin_road || node != g_points.origin_node;
    // Both must hold: a player who steps 2 m across the midpoint between two nodes, or drives 30 m
    // beside the same node, keeps the list.
    if (!moved || !other_node) return;
  }
  g_points.count = 0;
  g_points.refreshed = true;
  g_points.refreshed_at = player;
  g_points.origin_road = road->handle;
  g_points.origin_node = node;
  ++g_points.rebuilds;
  road_search_outward({road, node}, ROAD_SPAWN_POINTS_SEARCH_LIMIT, keep, nullptr);
}

void road_spawn_points_update() {
  if (const player* p = local_player_get()) road_spawn_points_update_at(p->position);
}
