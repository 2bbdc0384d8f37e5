/*
 * Keeps the descriptors in a singly linked list, newest first, threaded through the descriptors
 * themselves. Nothing is copied, so a registered descriptor has to outlive every later lookup, and
 * registration searches by id before linking.
 */
#include "effects/vfx/vfx_class_registry.h"

namespace {

vfx_class_desc*& registry_head() {
  static vfx_class_desc* head = nullptr;
  return head;
}

}  // namespace

void vfx_class_register(vfx_class_desc* desc) {
  if (!desc || vfx_class_find(desc->class_id)) return;
  desc->next = registry_head();
  registry_head() = desc;
}

const vfx_class_desc* vfx_class_find(uint32_t class_id) {
  for (const vfx_class_desc* d = registry_head(); d; d = d->next)
    if (d->class_id == class_id) return d;
  return nullptr;
}

int32_t vfx_class_count() {
  int32_t count = 0;
  for (const vfx_class_desc* d = registry_head(); d; d = d->next) ++count;
  return count;
}
