/*
 * Turns a shader file's sampler record into a device sampler description and, on the cache road,
 * into a small key that indexes a process-wide table of sampler states. A lookup builds key and
 * description together, returns at once when the entry is filled, and otherwise makes the state
 * under the lock. Callers hold the key, not the state, and fetch the state by key later. Shut-down
 * empties the table through the device.
 */
#include "render/core/rl_sampler_cache.h"

#include <atomic>

#include "base/message.h"
#include "base/sync.h"
#include "render/core/rl_context.h"

namespace {

// Record codes to device codes. Filters: 0 none, 1 point, 2 linear, 3 anisotropic, 4 comparison.
// Address: 0 wrap, 1 clamp, 2 border, 3 mirror. Codes beyond the tables read as point and wrap.
constexpr uint8_t FILTER_CODES[] = {2, 0, 1, 2, 3, 4, 7};
constexpr uint8_t ADDRESS_CODES[] = {0, 0, 3, 1, 2, 0};

// Code 1 translates to 0 (none), which becomes point here, so a cached sampler always has a mip
// filter; rl_shader_sampler_desc keeps the 0.
uint8_t filter_of(uint8_t code) {
  uint8_t translated = code < sizeof(FILTER_CODES) ? FILTER_CODES[code] : 1;
  return translated == 0 ? 1 : translated;
}

uint8_t address_of(uint8_t code) { return code < sizeof(ADDRESS_CODES) ? ADDRESS_CODES[code] : 0; }

// Key bits of an address mode: wrap 1, mirror 2, border 3, clamp 0.
uint32_t address_key(uint8_t address) { return address == 0 ? 1 : address == 3 ? 2 : address == 2 ? 3 : 0; }

struct sampler_cache {
  std::atomic<rl_state> entries[RL_SAMPLER_CACHE_SIZE] = {};
  critical_section lock;  // held while an entry is made
  sampler_cache() { critical_section_init(&lock); }
  ~sampler_cache() { critical_section_delete(&lock); }
};

// Built on first use, so the lock is initialised before any caller can take it.
sampler_cache& cache() {
  static sampler_cache instance;
  return instance;
}

}  // namespace

rl_sampler_desc rl_shader_sampler_desc(const rl_shader_sampler& sampler) {
  auto filter = [](uint8_t code, bool mip) -> uint8_t {
    uint8_t translated = code < sizeof(FILTER_CODES) ? FILTER_CODES[code] : 2;
    // Code 6 translates to 7, which is no device filter: it ends as none for mip and linear for
    // the other two.
    return translated == 7 ? (mip ? 0 : 2) : translated;
  };
  auto address = [](uint8_t code) -> uint8_t {
    uint8_t translated = code < sizeof(ADDRESS_CODES) ? ADDRESS_CODES[code] : code == 6 ? 5 : 0;
    return translated == 5 ? 0 : translated;
  };
  rl_sampler_desc desc;
  desc.min_filter = filter(sampler.min_filter, false);
  desc.mag_filter = filter(sampler.mag_filter, false);
  desc.mip_filter = filter(sampler.mip_filter, true);
  desc.address_u = address(sampler.address_u);
  desc.address_v = address(sampler.address_v);
  desc.address_w = address(sampler.address_w);
  desc.max_anisotropy = 1;
  desc.top_mip = 0;
  desc.lod_bias = 0.0f;
  uint32_t border_kind = (sampler.register_byte >> 5) & 7;
  desc.border_color = border_kind == 0 ? 0xFFFFFFFFu : border_kind == 2 ? 0xFF000000u : 0;
  return desc;
}

uint32_t rl_sampler_cache_key(const rl_shader_sampler& sampler, uint32_t force_flags, rl_sampler_desc* desc) {
  desc->min_filter = filter_of(sampler.min_filter);
  desc->mag_filter = filter_of(sampler.mag_filter);
  desc->mip_filter = filter_of(sampler.mip_filter);
  desc->address_u = (force_flags & RL_SAMPLER_CLAMP_U) ? 1 : address_of(sampler.address_u);
  desc->address_v = (force_flags & RL_SAMPLER_CLAMP_V) ? 1 : address_of(sampler.address_v);
  desc->address_w = (force_flags & RL_SAMPLER_CLAMP_W) ? 1 : address_of(sampler.address_w);
  desc->max_anisotropy = 1;
  desc->top_mip = 0;
  desc->lod_bias = 0.0f;
  uint32_t border_kind = (sampler.register_byte >> 5) & 7;
  // Keeps the largest key at 2 << 9 | 511 = 1535, the last index of the table.
  if (border_kind > 2) border_kind = 1;
  desc->border_color = border_kind == 0 ? 0xFFFFFFFFu : border_kind == 2 ? 0xFF000000u : 0;
  // An all-zero record with no force flags gives wrap three times (1 + 4 + 16 = 21), three filters
  // that are not point (448) and border kind 0, so key 469; forcing clamp on U makes it 468.
  uint32_t key = address_key(desc->address_u) | address_key(desc->address_v) << 2 | address_key(desc->address_w) << 4;
  key |= (desc->min_filter != 1 ? 1u : 0u) << 6;
  key |= (desc->mag_filter != 1 ? 1u : 0u) << 7;
  key |= (desc->mip_filter != 1 ? 1u : 0u) << 8;
  return key | border_kind << 9;
}

int32_t rl_sampler_state_get(const rl_shader_sampler& sampler, uint32_t force_flags) {
  rl_sampler_desc desc;
  uint32_t key = rl_sampler_cache_key(sampler, force_flags, &desc);
  sampler_cache& c = cache();
  if (c.entries[key].load(std::memory_order_acquire) != 0) return static_cast<int32_t>(key);
  rl_device* device;
  if (!rl_context_get_device(&device)) return -1;
  critical_section_guard hold(&c.lock);
  // Looked at again because another thread may have filled the entry while this one waited; the
  // lock already orders the two, so a relaxed load is enough.
  if (c.entries[key].load(std::memory_order_relaxed) == 0) {
    rl_state state = device->create_sampler_state(desc);
    if (state == 0) {
      msg_set("The sampler of key %u could not be made.", key);
      return -1;
    }
    c.entries[key].store(state, std::memory_order_release);
  }
  return static_cast<int32_t>(key);
}

rl_state rl_sampler_cache_entry(uint32_t key) {
  return key < RL_SAMPLER_CACHE_SIZE ? cache().entries[key].load(std::memory_order_acquire) : 0;
}

void rl_sampler_cache_clear() {
  // Drops the states without releasing them, so it belongs where no entry still owns a live one.
  for (auto& entry : cache().entries) entry.store(0, std::memory_order_relaxed);
}

void rl_sampler_cache_release(rl_device* device) {
  sampler_cache& c = cache();
  critical_section_guard hold(&c.lock);
  for (auto& entry : c.entries) {
    // The entry is emptied before its state is released, so a later lookup cannot get the old
    // state and a second run finds nothing to release.
    rl_state state = entry.exchange(0, std::memory_order_acq_rel);
    if (state != 0) rl_device_release_sampler_state(device, state);
  }
}
