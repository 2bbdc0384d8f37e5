#pragma once
// How bodies and phantoms enter and leave the one physics world: through pending lists, flushed
// by the step (nothing is added or removed directly during a step) or when a list fills, or at
// once outside the step when the caller does not defer. None reports failure.

#include "platform/physics/kit_types.h"

constexpr int PHYSICS_PENDING_ENTITY_ADD_CAPACITY = 1024;
constexpr int PHYSICS_PENDING_ENTITY_REMOVE_CAPACITY = 1024;
constexpr int PHYSICS_PENDING_PHANTOM_ADD_CAPACITY = 128;
constexpr int PHYSICS_PENDING_PHANTOM_REMOVE_CAPACITY = 128;
// Batch operations are used above these counts.
constexpr int PHYSICS_ADD_BATCH_ABOVE = 5;
constexpr int PHYSICS_REMOVE_BATCH_ABOVE = 7;
// Bytes of kit memory one added body may take; the add batches are cut to what is free.
constexpr int PHYSICS_BYTES_PER_ADDED_BODY = 3072;

// Deferred: appended to the pending list (flushed first when full); else added or removed now.
void physics_entity_add(kit_object_id body, bool activate, bool deferred);
// Takes the body out of the pending entity-add list; the index it had, or -1.
int physics_entity_list_remove(kit_object_id body);
// A body still pending its add is only taken out of that list.
void physics_entity_remove(kit_object_id body, bool deferred);
void physics_phantom_add(kit_object_id phantom);
int physics_phantom_list_remove(kit_object_id phantom);
void physics_phantom_remove(kit_object_id phantom, bool deferred);
// Takes the phantom out of the pending phantom-remove list (it stays in the world); the index it
// had, or -1.
int physics_phantom_removal_cancel(kit_object_id phantom);
void physics_entity_add_flush();
void physics_entity_remove_flush();
void physics_phantom_add_flush();
void physics_phantom_remove_flush();
// Entries waiting in each list (for the world model and tests).
int physics_pending_entity_add_count();
int physics_pending_entity_remove_count();
int physics_pending_phantom_add_count();
int physics_pending_phantom_remove_count();
// The pending entity-add list's activate byte.
bool physics_pending_entity_activate();

// The world's set-up: every list empty.
void physics_pending_lists_clear();
// The world's shut-down: the bodies and phantoms still waiting for their add never reach the
// world.
void physics_pending_adds_drop();
