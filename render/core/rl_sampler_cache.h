#pragma once
// Samplers made on demand for shader samplers, shared through a process-wide cache of 1536 entries
// under a 12-bit key: address modes of U, V and W (2 bits each), whether each of the three filters
// is point (3 bits) and the border kind (3 bits). The key keeps only point or not, so two samplers
// that differ only between linear and anisotropic filtering share one entry: the first description
// met for a key decides the filters of every later user.
//
// The main thread fills the cache while drawing threads read it: entries are published atomically
// and made under a lock, so a key is made once and never read half-written.

#include <cstdint>

#include "render/device/rl_device.h"

// The filter and address fields of a shader file's sampler record. Filter codes 0..6, address
// codes 0..6 (wrap, wrap, mirror, clamp, border, wrap, and 6 read as wrap), the texture register
// in bits 0..4 and the border kind in bits 5..7 of the register byte.
struct rl_shader_sampler {
  uint8_t min_filter = 0;
  uint8_t mag_filter = 0;
  uint8_t mip_filter = 0;
  uint8_t address_u = 0;
  uint8_t address_v = 0;
  uint8_t address_w = 0;
  uint8_t register_byte = 0;
};

constexpr uint32_t RL_SAMPLER_CACHE_SIZE = 1536;
// Force flags: clamp U, V or W whatever the record says.
constexpr uint32_t RL_SAMPLER_CLAMP_U = 1, RL_SAMPLER_CLAMP_V = 2, RL_SAMPLER_CLAMP_W = 4;

// The key of the record, and the description a sampler made for it would have. Border kinds
// above 2 count as kind 1: every kind but 0 and 2 has the same (transparent black) border, so
// the sampler is the same and the key stays within the cache.
uint32_t rl_sampler_cache_key(const rl_shader_sampler& sampler, uint32_t force_flags, rl_sampler_desc* desc);
// The description a shader file's sampler record is made with when its shader loads: filters 0..6
// become 2, 0, 1, 2, 3, 4, 7 (7: linear for minification and magnification, none for mip),
// addresses 0..6 become 0, 0, 3, 1, 2, 0, 5 (5: wrap); the border colour follows the kind.
rl_sampler_desc rl_shader_sampler_desc(const rl_shader_sampler& sampler);
// The key of the record's sampler, made through the calling thread's device on a miss; -1 (with a
// reason) when it cannot be made.
int32_t rl_sampler_state_get(const rl_shader_sampler& sampler, uint32_t force_flags);
// The sampler of a key (null when none was made or the key is outside the cache).
rl_state rl_sampler_cache_entry(uint32_t key);
// Forgets every entry (start-up).
void rl_sampler_cache_clear();
// Releases every entry through the device, unbinding it first (shut-down).
void rl_sampler_cache_release(rl_device* device);
