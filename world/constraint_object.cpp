/*
 * Joins a child object to a host. Reading the property block checks the input, stores the handles
 * and the pivot and, for the pin kind, calls pin, which ties this object to the host, lists it in
 * g_live and asks the hook for a kit constraint. The list lets a search by child or a removal
 * reported by the kit find the object again. Destruction first undoes the pin, then reports the
 * child as released.
 */
#include "world/constraint_object.h"

#include "base/hook_table.h"
#include "base/message.h"
#include "world/object.h"
#include "world/prop_keys.h"
#include "world/property_helpers.h"
#include "world/world.h"

namespace {

kit_constraint_id no_pin(body_handle, body_handle, const vector3&) { return KIT_NO_CONSTRAINT; }
void no_unpin(kit_constraint_id) {}
void no_release(object*) {}

constexpr constraint_object_hooks DEFAULT_HOOKS = {no_pin, no_unpin, no_release};
constraint_object_hooks g_hooks = DEFAULT_HOOKS;

// The live constraint objects, for the kit's removal reports.
constexpr int TRACKED = 512;
constraint_object* g_live[TRACKED] = {};

void track(constraint_object* c, bool on) {
  for (constraint_object*& slot : g_live) {
    // Adding takes the first empty slot, removing clears the slot that holds c. When all 512 are
    // taken an add changes nothing, and neither the search by child nor the kit's removal report
    // finds that object.
    if (on ? slot == nullptr : slot == c) {
      slot = on ? c : nullptr;
      return;
    }
  }
}

body_handle host_body(object* host, int32_t index) {
  const body_handle part = index >= 0 ? host->get_body(index) : BODY_NONE;
  return part != BODY_NONE ? part : host->body;
}

}  // namespace

HOOK_TABLE_DEFINE(constraint_object_hooks, g_hooks, DEFAULT_HOOKS);

bool constraint_object::serialize_prop_block(prop_block* block, bool read) {
  if (!generic_world_object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  // The index starts as all ones, which becomes -1 when cast below, and host_body takes a negative
  // index to mean the host's own body.
  uint32_t h = OBJECT_HANDLE_NONE, c = OBJECT_HANDLE_NONE, index = 0xffffffffu;
  constraint_template t;
  constraint_template_init(&t);
  if (!property_block_get_handle_2(pk_host_handle, block, &h) ||
      !property_block_get_handle_2(pk_child_handle, block, &c) || !property_block_get_constraint_template(block, &t)) {
    msg_set("constraint: the block lacks its host, child or template");
    return false;
  }
  property_block_get_handle_2(pk_host_index, block, &index);
  object* host_object = object_from_handle(h);
  object* child_object = object_from_handle(c);
  // The handles and the pivot are written only after this check, so a refused block leaves them as
  // they were.
  if (!host_object || !child_object || host_object == child_object) {
    msg_set("constraint: host %08x or child %08x is not a distinct live object", h, c);
    return false;
  }
  host = h;
  child = c;
  host_index = static_cast<int32_t>(index);
  child_tag = t.first_value;
  pivot = t.first_frame.position;
  if (t.kind == CONSTRAINT_KIND_PIN) pin(host_object, child_object);
  return true;
}

void constraint_object::pin(object* host_object, object* child_object) {
  object_tie_add(host_object, this, OBJECT_TIE_CONSTRAINT);
  track(this, true);
  if (child_object->body != BODY_NONE)
    kit = g_hooks.pin(child_object->body, host_body(host_object, host_index), constraint_object_world_pivot(this));
}

void constraint_object::release_pin() {
  // Leaving the list and clearing the id come before the unpin call, so a removal report that
  // arrives during that call finds no match and does not destroy this object again.
  track(this, false);
  const kit_constraint_id held = kit;
  kit = KIT_NO_CONSTRAINT;
  if (held != KIT_NO_CONSTRAINT) g_hooks.unpin(held);
  object_tie_remove(this);
}

void constraint_object::on_destroy() {
  release_pin();
  generic_world_object::on_destroy();
  object* loose = object_from_handle(child);
  child = OBJECT_HANDLE_NONE;
  if (loose) g_hooks.child_released(loose);
}

constraint_object* constraint_object_from_handle(object_handle handle) {
  object* o = object_from_handle(handle);
  return o && o->type == OBJECT_TYPE_CONSTRAINT ? dynamic_cast<constraint_object*>(o) : nullptr;
}

vector3 constraint_object_world_pivot(const constraint_object* c) {
  object* h = object_from_handle(c->host);
  // The pivot is stored in the host's frame: for an unrotated host at (10, 0, 0) a pivot of (1, 2,
  // 0) gives (11, 2, 0). Without a live host the stored pivot is returned unchanged.
  return h ? h->position + vector3_rotated(c->pivot, h->orientation) : c->pivot;
}

constraint_object* constraint_object_holding(object_handle child) {
  if (child == OBJECT_HANDLE_NONE) return nullptr;
  for (constraint_object* c : g_live)
    if (c && c->child == child && !c->is_being_destroyed()) return c;
  return nullptr;
}

void constraint_object_kit_removed(kit_constraint_id kit) {
  if (kit == KIT_NO_CONSTRAINT) return;
  for (constraint_object* c : g_live) {
    if (!c || c->kit != kit) continue;
    // Cleared first, so that release_pin does not unpin a constraint the kit has already removed.
    c->kit = KIT_NO_CONSTRAINT;
    object_destroy(c, &world_main(), false);
    return;
  }
}

constraint_object_hooks& constraint_object_hooks_get() { return g_hooks; }
void constraint_object_hooks_reset() { g_hooks = DEFAULT_HOOKS; }
