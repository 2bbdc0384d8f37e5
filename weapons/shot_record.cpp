#include "weapons/shot_record.h"

namespace {

// Whether a hit at `distance` goes in front of a node at `other`.
bool goes_before(const shot_hit_list* list, float distance, float other) {
  return list->ascending ? other >= distance : other <= distance;
}

void unlink(shot_hit_list* list, int node) {
  shot_hit_node& n = list->nodes[node];
  if (list->count == 1) {
    list->head = -1;
  } else {
    list->nodes[n.previous].next = n.next;
    list->nodes[n.next].previous = n.previous;
    if (list->head == node) list->head = n.next;
  }
  --list->count;
}

// Links `node` in front of `before` (-1: at the end).
void link_before(shot_hit_list* list, int node, int before) {
  shot_hit_node& n = list->nodes[node];
  if (list->head < 0) {
    n.previous = n.next = node;
    list->head = node;
  } else {
    const int at = before < 0 ? list->head : before;
    const int previous = list->nodes[at].previous;
    n.next = at;
    n.previous = previous;
    list->nodes[previous].next = node;
    list->nodes[at].previous = node;
    if (before == list->head) list->head = node;
  }
  ++list->count;
}

}  // namespace

void weapon_shot_record_init(const vector3& start, const vector3& end, shot_record* record, const weapon_info* info) {
  record->start = start;
  record->end = end;
  record->info = info;
  record->hit_object = OBJECT_HANDLE_NONE;
}

void shot_hit_list_init(shot_hit_list* list, bool ascending) {
  list->ascending = ascending;
  list->count = 0;
  list->head = -1;
  // A node is written whole when it is taken: an init touches none of them.
  list->taken = 0;
}

bool shot_hit_list_insert(shot_hit_list* list, const shot_record& record, float distance) {
  int before = -1;
  for (int node = list->head, n = 0; n < list->count; node = list->nodes[node].next, ++n)
    if (goes_before(list, distance, list->nodes[node].distance)) {
      before = node;
      break;
    }
  int node = -1;
  if (list->taken < SHOT_HIT_LIST_NODES) {
    node = list->taken++;
  } else {
    if (before < 0) return false;  // farther than every node of a full list
    node = shot_hit_list_last(list);
    if (node == before) before = -1;
    unlink(list, node);
  }
  list->nodes[node].record = record;
  list->nodes[node].distance = distance;
  link_before(list, node, before);
  return true;
}

int shot_hit_list_next(const shot_hit_list* list, int node) {
  if (node < 0 || list->head < 0) return -1;
  const int next = list->nodes[node].next;
  return next == list->head ? -1 : next;
}

int shot_hit_list_last(const shot_hit_list* list) { return list->head < 0 ? -1 : list->nodes[list->head].previous; }
