#pragma once
// The world-object classes registered by the world, item, weapon, projectile, turret, character
// and mover modules: name, type and subtype bytes, pool capacity and spatial partition, each over
// its own locked pool. Classes whose subsystems are not built yet share one generic class.

#include <cstdint>

#include "world/object.h"

struct world_class_row {
  const char* name;
  uint8_t type;
  uint8_t subtype;  // 0xff: none
  uint16_t capacity;
  uint8_t partition;
};

constexpr int WORLD_CLASS_COUNT = 49;

// The registrations in their order.
const world_class_row* world_class_rows();

// Objects of the named class now taken from its pool; -1 for a name not in the list.
int world_class_objects_used(const char* name);

// Registers every class once (later calls answer the first result). False, with the message of
// the refused registration, when a class id falls into an occupied registry slot.
bool world_classes_register();
// Installs the pools of the level-object classes built on their frame (world/level_objects/); the
// registration runs it first.
bool level_objects_install();

// The pool of a class its own module keeps (the destruction subsystem's movers and shape cutter):
// objects taken from it are bound to the class's row and give themselves back to it.
struct world_class_pool {
  object* (*alloc)(const world_class_row* row) = nullptr;  // null when the pool is empty
  int (*used)() = nullptr;                                 // objects now taken
  int32_t pool_bytes = 0;
  int capacity = 0;  // must be the row's
};
// Puts the module's pool in place of the generic one for the named class. False with a reason for
// a name not in the rows, a capacity other than the row's, or once the registration has run.
bool world_class_pool_install(const char* name, const world_class_pool& pool);

// The class of every row whose module installs no pool of its own, and the base of the world's own
// classes (the ladder, the human actor, the turret): the object base class with its registered name
// and pool.
class generic_world_object : public object {
 public:
  void bind_class(const world_class_row* row, void (*release_fn)(object*)) {
    row_ = row;
    release_fn_ = release_fn;
  }
  const char* get_class_name() override { return row_ ? row_->name : "object"; }
  void release() override { release_fn_(this); }

 private:
  const world_class_row* row_ = nullptr;
  void (*release_fn_)(object*) = nullptr;
};
