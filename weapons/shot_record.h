#pragma once
// The shot record: what a fired round carries to the object it hits. A weapon keeps its last one;
// a penetrating shot fills a hit list of at most 50 of them, sorted by distance.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

struct weapon_info;

constexpr float SHOT_LENGTH = 250.0f;
constexpr int SHOT_HIT_LIST_NODES = 50;

// `hit_flags` of a hit in a multiplayer game (0 in single player).
constexpr uint8_t SHOT_HIT_LOCAL_SHOOTER = 1u << 0;
constexpr uint8_t SHOT_HIT_SINGLE = 1u << 1;
constexpr uint8_t SHOT_HIT_COUNTS = 1u << 2;
constexpr uint8_t SHOT_HIT_APPLIES = 1u << 4;
constexpr uint8_t SHOT_HIT_REPORTS = 1u << 5;

struct shot_record {
  vector3 start;
  vector3 end;
  object_handle hit_object = OBJECT_HANDLE_NONE;
  vector3 hit_point;
  vector3 hit_normal;
  int32_t piece_key = -1;
  int32_t body_id = -1;
  int32_t bone_value = -1;
  object_handle near_miss = OBJECT_HANDLE_NONE;
  const weapon_info* info = nullptr;
  uint8_t surface_material = 0xff;
  uint8_t effect_material = 0xff;
  int32_t bone = -1;
  uint8_t hit_flags = 0;
};

// Fills start, end and weapon info and clears the hit object.
void weapon_shot_record_init(const vector3& start, const vector3& end, shot_record* record, const weapon_info* info);

struct shot_hit_node {
  shot_record record;
  float distance = 0.0f;
  int previous = -1;
  int next = -1;
};

// At most 50 hits of one shot, kept sorted by distance (ascending with `ascending`). A full list
// gives its farthest node to a nearer hit; a hit farther than every node is dropped. Nodes are
// taken in order and never given back before the next init, so the list keeps only the count of
// nodes taken (`taken`) instead of a free list.
struct shot_hit_list {
  shot_hit_node nodes[SHOT_HIT_LIST_NODES];
  bool ascending = true;
  int count = 0;
  int head = -1;
  int taken = 0;
};

void shot_hit_list_init(shot_hit_list* list, bool ascending);
// False when the hit was dropped.
bool shot_hit_list_insert(shot_hit_list* list, const shot_record& record, float distance);
// The node after `node` in list order, -1 past the last; the first is list->head.
int shot_hit_list_next(const shot_hit_list* list, int node);
int shot_hit_list_last(const shot_hit_list* list);
