#pragma once
// The "constraint" world object (type 18): it pins a child object to a host (the host's body, or
// the world's fixed frame when the host has none) at a pivot kept in the host's frame, and holds
// the physics kit's constraint that does it. Made from the property block of
// constraint_props_build; the host owns it in its constraint ring, so it goes when the host goes.
// When it goes (host removed, kit constraint broken or removed, destroyed directly) the child is
// told it came loose.

#include <cstdint>

#include "platform/physics/kit_constraint.h"
#include "world/object_classes.h"

// The kind of a template that pins a stuck object; its first value is the child's tag, its first
// frame's position the pivot in the host's frame.
constexpr int32_t CONSTRAINT_KIND_PIN = 2;

class constraint_object : public generic_world_object {
 public:
  bool serialize_prop_block(prop_block* block, bool read) override;
  void on_destroy() override;
  int get_save_kind() override { return SAVE_KIND_NONE; }

  object_handle host = OBJECT_HANDLE_NONE;
  object_handle child = OBJECT_HANDLE_NONE;
  int32_t host_index = -1;
  int32_t child_tag = -1;
  vector3 pivot;  // in the host's frame
  kit_constraint_id kit = KIT_NO_CONSTRAINT;

 private:
  void pin(object* host_object, object* child_object);
  void release_pin();
};

// The constraint object of a handle, or null.
constraint_object* constraint_object_from_handle(object_handle handle);
// The pivot in world space (the host's placement now).
vector3 constraint_object_world_pivot(const constraint_object* c);
// The live pin that holds the object as its child, or null.
constraint_object* constraint_object_holding(object_handle child);
// The physics layer's report that a kit constraint went away: its object is destroyed.
void constraint_object_kit_removed(kit_constraint_id kit);

// What the constraint object asks of the layers above. Defaults: no kit constraint is made and the
// child is told nothing.
struct constraint_object_hooks {
  // A kit constraint that holds the child's body where it is against the host's body (BODY_NONE:
  // the world), at a world pivot; KIT_NO_CONSTRAINT when none could be made.
  kit_constraint_id (*pin)(body_handle child, body_handle host, const vector3& pivot);
  void (*unpin)(kit_constraint_id kit);
  // The child held by a removed constraint comes loose.
  void (*child_released)(object* child);
};
constraint_object_hooks& constraint_object_hooks_get();
void constraint_object_hooks_reset();
