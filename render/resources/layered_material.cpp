/*
 * Presents a stack of materials as one material with consecutive passes. Setup counts the passes
 * for colour and depth-only drawing and sums up the layer flags; bind and unbind then translate a
 * pass number into a layer and that layer's own pass. Bind saves the current state word before
 * changing it and unbind puts it back, so the two must be paired with the same pass and the same
 * depth-only mode. When an alpha-tested base meets an overlay, one extra pass is added that
 * belongs to no layer and is drawn by the fallback.
 */
#include "render/resources/layered_material.h"

#include <cstring>
#include <new>

#include "base/hash.h"
#include "base/message.h"
#include "render/core/rl_context.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_state_word.h"
#include "render/resources/object_pool.h"

namespace {

// Calls the pool function during static initialisation, so the pool exists before the first
// material is requested.
[[maybe_unused]] const bool POOL_DESCRIBED = (rl_layered_material_pool(), true);

bool in_depth_pass() {
  const rl_state_manager* s = rl_context_state_manager();
  return s != nullptr && (s->flags & RL_STATE_DEPTH_ONLY) != 0;
}

int32_t passes_of(uint32_t handle) { return rl_material_handle_get_pass_count(static_cast<int32_t>(handle)); }

// Colour drawing uses all layers. Depth-only drawing uses the base alone when there is no overlay;
// otherwise the overlays, joined by the base only if it is alpha-tested.
bool takes_part(uint32_t summary, uint32_t flags, bool depth_only) {
  if (!depth_only) return true;
  const bool l1 = summary & RL_LAYERED_BASE_ALPHA, l2 = summary & RL_LAYERED_HAS_OVERLAY;
  if (!l2) return (flags & RL_LAYER_BASE) != 0;
  return (flags & RL_LAYER_OVERLAY) || (l1 && (flags & RL_LAYER_BASE));
}

// Walks the participating layers and adds up their pass counts: with layers of 2 and 1 passes,
// pass 2 is local pass 0 of the second. Counts are asked from the materials anew, so setup must
// run again if a layer's count changes, or its totals disagree. Returns -1 and leaves local
// untouched when no layer matches.
int32_t owner_of(const rl_layered_material* m, int32_t pass, bool depth_only, int32_t* local) {
  int32_t first = 0;
  for (int16_t i = 0; i < m->layer_count; ++i) {
    const rl_material_layer& layer = m->layers[i];
    if (!takes_part(m->summary, layer.flags, depth_only)) continue;
    const int32_t n = passes_of(layer.material);
    if (pass >= first && pass < first + n) {
      *local = pass - first;
      return i;
    }
    first += n;
  }
  return -1;
}

// Replaces one bit field and keeps the rest: shift 9 with mask 0xF and value 15 sets bits 9 to 12.
uint32_t with_field(uint32_t word, int shift, uint32_t mask, uint32_t value) {
  return (word & ~(mask << shift)) | ((value & mask) << shift);
}

void set_word(uint32_t word) { rl_draw_set_state(&word, false); }

// No layer owns the pass: the base layer's pass 0 under the highlight shader, marked by depth
// mode 15.
void bind_fallback(rl_layered_material* m, const rl_state_manager* s) {
  uint32_t w = s->state_word;
  // Kept in the material, not in a layer, because no layer owns this pass; unbind restores it from
  // here.
  m->last_state = w;
  w = with_field(w, 9, 0xF, 15);
  const uint32_t variant = rl_word_depth_variant(w);
  if (variant == 4) w = with_field(w, 6, 7, 1);
  if (variant == 3) w = with_field(w, 6, 7, 0);
  w = with_field(w, 15, 7, 1);
  set_word(w);
  if (m->layer_count <= 0) return;
  rl_material_handle_bind_layer(static_cast<int32_t>(m->layers[m->base_layer].material), 0);
  rl_shader_library* library = rl_shader_library::instance();
  // Bound after the layer, so the highlight shader is the last one set.
  if (library != nullptr && library->highlight >= 0) rl_shader_library_bind(library, library->highlight, 0, 0);
}

}  // namespace

rl_object_pool& rl_layered_material_pool() {
  static rl_object_pool pool(RL_POOL_LAYERED_MATERIAL.name, RL_POOL_LAYERED_MATERIAL.tag, sizeof(rl_layered_material),
                             RL_POOL_LAYERED_MATERIAL.default_capacity, true);
  return pool;
}

rl_layered_material* rl_layered_material_new() {
  rl_layered_material* m = rl_layered_material_pool().make<rl_layered_material>();
  if (m == nullptr) {
    msg_set("The layered material pool is empty (%d materials).", RL_LAYERED_MATERIAL_POOL_SIZE);
    return nullptr;
  }
  // The way back from the generic face to this object, which rl_layered_material_equals follows.
  m->face.layered = m;
  return m;
}

rl_layered_material::~rl_layered_material() {
  // A registered face must leave the library before its memory goes away.
  if (face.flags & RL_MATERIAL_REGISTERED) rl_material_library_remove(&face);
  // Only a clone's array is freed; layers handed to setup stay with their owner.
  delete[] owned_layers;
}

void rl_layered_material::release() {
  if (rl_layered_material_pool().contains(this)) {
    rl_layered_material_pool().give_back(this);
  } else {
    // Outside the pool only the destructor runs; the storage is not freed here.
    this->~rl_layered_material();
  }
}

void rl_layered_material_setup(rl_layered_material* m, rl_material_layer* layers, int16_t count) {
  if (m == nullptr) return;
  // The array is borrowed, not copied. It must outlive the material and stay writable, because
  // bind saves state words in it.
  m->layers = layers;
  m->layer_count = layers != nullptr && count > 0 ? count : 0;
  m->summary = 0;
  m->pass_count = m->depth_pass_count = m->base_layer = 0;
  // The layers may have changed, so the cached key is dropped.
  m->face.flags &= static_cast<uint8_t>(~RL_MATERIAL_KEY_CACHED);
  int32_t base_passes = 0;
  for (int16_t i = 0; i < m->layer_count; ++i) {
    const rl_material_layer& layer = layers[i];
    const int32_t n = passes_of(layer.material);
    m->pass_count = static_cast<int16_t>(m->pass_count + n);
    if (layer.flags & RL_LAYER_OVERLAY) {
      m->depth_pass_count = static_cast<int16_t>(m->depth_pass_count + n);
      m->summary |= RL_LAYERED_HAS_OVERLAY;
    }
    if (!(layer.flags & RL_LAYER_BASE)) continue;
    const int32_t handle = static_cast<int32_t>(layer.material);
    if (rl_material_handle_get_state_flag(handle)) m->summary |= RL_LAYERED_STATE_FLAG;
    base_passes += n;
    m->base_layer = i;
    for (int32_t j = 0; j < n; ++j) {
      if (!rl_material_handle_has_flags(handle, RL_MATERIAL_ALPHA_TEST, j)) continue;
      // One alpha-tested pass is enough to bring all the layer's passes into the depth count; the
      // break keeps them from being added again.
      m->summary |= RL_LAYERED_BASE_ALPHA;
      m->depth_pass_count = static_cast<int16_t>(m->depth_pass_count + n);
      break;
    }
  }
  const uint32_t both = RL_LAYERED_BASE_ALPHA | RL_LAYERED_HAS_OVERLAY;
  // The extra pass for the fallback. An alpha-tested base, an overlay and a third layer of one
  // pass each give 4 colour passes and 3 depth passes, the last of each unowned.
  if ((m->summary & both) == both) {
    ++m->depth_pass_count;
    ++m->pass_count;
  } else if ((m->summary & both) == 0) {
    // With neither flag the base has not been counted for depth yet, so it is added here.
    m->depth_pass_count = static_cast<int16_t>(m->depth_pass_count + base_passes);
  }
}

rl_layered_material* rl_layered_material_clone(const rl_layered_material* source) {
  if (source == nullptr) return nullptr;
  rl_layered_material* m = rl_layered_material_new();
  if (m == nullptr) return nullptr;
  const int16_t n = source->layer_count;
  // At least one element, so an empty source still gets a valid array.
  m->owned_layers = new (std::nothrow) rl_material_layer[n > 0 ? n : 1];
  if (m->owned_layers == nullptr) {
    m->release();
    msg_set("Out of memory for a layered material's layers.");
    return nullptr;
  }
  if (n > 0) memcpy(m->owned_layers, source->layers, sizeof(rl_material_layer) * size_t(n));
  m->name_crc = source->name_crc;
  // Counts and summary are worked out again from the copied layers, not taken from the source.
  rl_layered_material_setup(m, m->owned_layers, n);
  return m;
}

bool rl_layered_material_equals(const rl_layered_material* m, const rl_material* other, bool strict) {
  const rl_layered_material* o = other != nullptr ? other->layered : nullptr;
  if (m == nullptr || o == nullptr) return false;
  if (strict && m->name_crc != o->name_crc) return false;
  if (m->layer_count != o->layer_count || m->pass_count != o->pass_count) return false;
  // Layers must match in order; their flags are not compared.
  for (int16_t i = 0; i < m->layer_count; ++i)
    if (m->layers[i].material != o->layers[i].material) return false;
  return true;
}

uint32_t rl_layered_material_compute_key(rl_layered_material* m) {
  if (m->face.flags & RL_MATERIAL_KEY_CACHED) return m->face.key;
  uint32_t key = 0;
  for (int16_t i = 0; i < m->layer_count; ++i) {
    rl_material* layer = rl_material_library_resolve(m->layers[i].material);
    // Nothing is cached on this path, so a later call tries again once the layer resolves.
    if (layer == nullptr) return UINT32_MAX;
    const uint32_t layer_key = rl_material_compute_key(layer);
    // Each layer's key is chained onto the previous result, so the order of layers matters.
    key = crc_buffer(&layer_key, 4, key);
  }
  m->face.key = key;
  m->face.flags |= RL_MATERIAL_KEY_CACHED;
  return key;
}

int32_t rl_layered_material_pass_owner(const rl_layered_material* m, int32_t pass, int32_t* local) {
  int32_t j = 0;
  const int32_t owner = m != nullptr ? owner_of(m, pass, in_depth_pass(), &j) : -1;
  if (local != nullptr) *local = j;
  return owner;
}

void rl_layered_material_bind(rl_layered_material* m, int32_t pass) {
  rl_state_manager* s = rl_context_state_manager();
  if (m == nullptr || s == nullptr) return;
  const bool depth_only = (s->flags & RL_STATE_DEPTH_ONLY) != 0;
  int32_t j = 0;
  const int32_t owner = owner_of(m, pass, depth_only, &j);
  if (owner < 0) {
    bind_fallback(m, s);
    return;
  }
  rl_material_layer& layer = m->layers[owner];
  const uint32_t f = layer.flags;
  const bool l1 = m->summary & RL_LAYERED_BASE_ALPHA, l2 = m->summary & RL_LAYERED_HAS_OVERLAY;
  uint32_t w = s->state_word;
  // One saved word per layer, not per pass: unbind before binding another pass of the same layer,
  // or the original state is overwritten.
  layer.state = w;
  const int32_t handle = static_cast<int32_t>(layer.material);
  // The low five bits become 2 when the layer asks for it, which wins over the 5 for a material
  // with the state flag.
  if (rl_material_handle_get_state_flag(handle) || (f & RL_LAYER_BLEND_2))
    w = with_field(w, 0, 0x1F, (f & RL_LAYER_BLEND_2) ? 2 : 5);
  // The depth mode changes only when there is an overlay, and in depth-only drawing only if the
  // base is alpha-tested too.
  if ((l1 || !depth_only) && l2) {
    if (f & RL_LAYER_OVERLAY) {
      w = with_field(with_field(w, 9, 0xF, 9), 15, 7, 1);
    } else if (l1 && (f & RL_LAYER_BASE)) {
      w = with_field(w, 9, 0xF, 10);
    } else {
      // Without an alpha-tested base the final colour pass gets 13 and earlier ones 14. An overlay
      // followed by a plain base, one pass each, runs with 9 and then 13.
      const bool last = !depth_only && pass == m->pass_count - 1;
      w = with_field(w, 9, 0xF, l1 ? (last ? 11 : 12) : (last ? 13 : 14));
    }
  }
  // The base keeps its field at bit 6. An overlay drawn depth-only without an alpha-tested base
  // keeps it as well.
  if (!(f & RL_LAYER_BASE) && (!depth_only || l1 || !(f & RL_LAYER_OVERLAY)))
    w = with_field(w, 6, 7, (f & RL_LAYER_OVERLAY) ? 1 : 2);
  set_word(w);
  rl_material_handle_bind_layer(handle, j);
}

void rl_layered_material_unbind(rl_layered_material* m, int32_t pass) {
  if (m == nullptr) return;
  int32_t j = 0;
  // Looked up again under the present depth-only mode; had it changed since bind, another layer's
  // saved word could be restored.
  const int32_t owner = owner_of(m, pass, in_depth_pass(), &j);
  if (owner < 0) {
    if (m->layer_count > 0) rl_material_handle_unbind_layer(static_cast<int32_t>(m->layers[m->base_layer].material), 0);
    set_word(m->last_state);
    return;
  }
  const rl_material_layer& layer = m->layers[owner];
  set_word(layer.state);
  rl_material_handle_unbind_layer(static_cast<int32_t>(layer.material), j);
}

bool rl_layered_material_has_flags(const rl_layered_material* m, int32_t pass, uint32_t mask) {
  int32_t j = 0;
  const int32_t owner = m != nullptr ? owner_of(m, pass, in_depth_pass(), &j) : -1;
  // A pass without an owner, such as the extra one, reports no flags.
  return owner >= 0 && rl_material_handle_has_flags(static_cast<int32_t>(m->layers[owner].material), mask, j);
}

int32_t rl_layered_material_get_pass_count(const rl_layered_material* m) {
  return in_depth_pass() ? m->depth_pass_count : m->pass_count;
}

bool rl_layered_material_uses_compiled_groups(const rl_layered_material* m) {
  // False exactly when setup added the extra pass.
  const uint32_t both = RL_LAYERED_BASE_ALPHA | RL_LAYERED_HAS_OVERLAY;
  return (m->summary & both) != both;
}
