/*
 * Keeps the weight bytes of a morph instance behind a counted reference: `create` hands out the
 * first reference, and the last `release` deletes the object together with its weights.
 */
#include "render/resources/morph_instance.h"

#include <new>

#include "base/message.h"

rl_morph_instance* rl_morph_instance::create(uint32_t vertex_count, bool has_container) {
  auto* morph = new (std::nothrow) rl_morph_instance;
  if (morph == nullptr) return nullptr;
  morph->vertex_count = vertex_count;
  morph->has_container = has_container;
  morph->references = 1;
  return morph;
}

rl_morph_instance::~rl_morph_instance() { delete[] weights; }

void rl_morph_instance::release() {
  if (--references <= 0) delete this;
}

bool rl_morph_instance::ensure_weights() {
  if (weights != nullptr) return true;
  // Nothing is stored on refusal, so a later call tries again.
  if (refuse_weights || vertex_count == 0) return msg_set("morph instance: no deformation weights"), false;
  weights = new (std::nothrow) uint8_t[vertex_count]();
  return weights != nullptr;
}
