#pragma once
// Every question the characters ask of the level objects: the cover and action nodes they use. The
// game installs the level objects' answers in one place; the defaults are those of nodes without
// rules of their own.

class human;
class object;
class player;

struct character_level_object_services {
  // A cover node's notice of its user's death (none by default).
  void (*cover_node_note_death)(object* node, human* h);
  // Whether an action node's use action may start while the node is held (always, by default).
  bool (*node_use_can_start)(player* p, object* node);
};
character_level_object_services& character_level_object_services_get();
void character_level_object_services_reset();
