/*
 * Collects mesh instances by material, mesh and layer mask, and draws them in runs that share a
 * material. The order of calls is fixed: reserve counts the wanted instances, prepare turns the
 * counts into slot ranges, claim hands out those slots, build makes the items, then render and
 * render_parts draw. Parts and extras are added after prepare, which clears their counts. The
 * tables are program-wide, so a pass holds only counts and its stream, and a second pass in use at
 * the same time would overwrite the first one's data. Reserving, claiming and adding use atomic
 * counters; prepare and build must run while no other thread does any of these.
 */
#include "render/scene/batched_pass.h"

#include <algorithm>
#include <cstring>

#include "base/hash.h"
#include "render/core/draw_submit.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/core/rl_state_manager.h"
#include "render/resources/material.h"
#include "render/resources/mesh.h"
#include "render/resources/object_pool.h"
#include "render/resources/renderable_instance.h"
#include "render/scene/compiled_group.h"
#include "render/scene/instance_stream.h"

namespace {

// A slot word is either one of these two marks or the hash of the key stored in g_keys at the same
// index.
constexpr uint32_t SLOT_EMPTY = 0xFFFFFFFFu;
constexpr uint32_t SLOT_WRITING = 0xFFFFFFFEu;

struct key_entry {
  rl_batch_reservation* reservation = nullptr;
  uint64_t key = 0;
};

// The program-wide tables every pass uses (one pass is in use at a time).
rl_batch_instance g_slots[RL_BATCH_SLOT_CAPACITY];
// Only the first `item_count` items belong to the current pass; later ones are leftovers.
rl_batch_item g_items[RL_BATCH_ITEM_CAPACITY];
rl_batch_part g_parts[RL_BATCH_PART_CAPACITY];
rl_renderable_instance* g_extras[RL_BATCH_EXTRA_CAPACITY];
rl_batch_reservation g_reservations[RL_BATCH_RESERVATION_CAPACITY];
// The reservations in drawing order (made by `prepare`); the records themselves stay in place.
rl_batch_reservation* g_order[RL_BATCH_RESERVATION_CAPACITY];
uint32_t g_order_count = 0;
// What each reservation was given by `prepare`: claims are cut to it.
uint32_t g_reserved[RL_BATCH_RESERVATION_CAPACITY];
// An entry has meaning only while the word of the same index in g_words holds a hash.
key_entry g_keys[RL_BATCH_KEY_CAPACITY];
std::atomic<uint32_t> g_words[RL_BATCH_KEY_CAPACITY];

// Running totals for statistics. Nothing is ordered by them, so relaxed adds are enough.
std::atomic<uint64_t> g_draw_calls{0};
std::atomic<uint64_t> g_instances{0};

// The stream of the items drawn one instance at a time (set by the instance set-up).
thread_local const rl_mesh_instance_stream* t_instance_source = nullptr;

// The bit is added to those already raised; without a renderer or its metrics it is dropped.
void raise_overflow(uint32_t bit) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->overflow |= bit;
}

// Resetting the words is enough: old g_keys entries cannot be reached, since a lookup stops at an
// empty word. The relaxed stores need the table to be idle.
void empty_key_table() {
  for (auto& word : g_words) word.store(SLOT_EMPTY, std::memory_order_relaxed);
}

// Locks the slot word: answers the value it held, leaving SLOT_WRITING in it.
uint32_t lock_slot(std::atomic<uint32_t>& word) {
  for (;;) {
    uint32_t value = word.load(std::memory_order_acquire);
    if (value == SLOT_WRITING) continue;
    if (word.compare_exchange_weak(value, SLOT_WRITING, std::memory_order_acquire)) return value;
  }
}

// The stored reservation of the key, or `record` once inserted; null when the table is full.
rl_batch_reservation* key_insert(uint64_t key, rl_batch_reservation* record) {
  const uint32_t hash = rl_batch_key_hash(key);
  const uint32_t start = hash % RL_BATCH_KEY_CAPACITY;
  uint32_t index = start;
  // Linear probing with wrap-around: if a key starts at index 5 and other keys hold 5 and 6, it
  // goes to 7. Single entries are never removed, so the first empty word proves that the key is
  // absent.
  do {
    std::atomic<uint32_t>& word = g_words[index];
    const uint32_t value = lock_slot(word);
    if (value == SLOT_EMPTY) {
      // With no record to store this is a plain lookup, and the lock must be undone by putting the
      // empty mark back.
      if (record == nullptr) {
        word.store(SLOT_EMPTY, std::memory_order_release);
        return nullptr;
      }
      // The entry is written while the word is locked, and the release store of the hash publishes
      // it, so a reader that sees the hash also sees the complete entry.
      g_keys[index] = {record, key};
      word.store(hash, std::memory_order_release);
      return record;
    }
    word.store(value, std::memory_order_release);
    // The entry can be read after unlocking because a filled one is not rewritten until the table
    // is emptied. The full key is compared since different keys can share a hash.
    if (value == hash && g_keys[index].key == key) return g_keys[index].reservation;
    index = (index + 1) % RL_BATCH_KEY_CAPACITY;
  } while (index != start);
  return nullptr;
}

// Takes no lock: it waits out a slot being written, then follows the same probe order as
// key_insert. Null when an empty word is met or the whole table was searched.
rl_batch_reservation* key_find(uint64_t key) {
  const uint32_t hash = rl_batch_key_hash(key);
  const uint32_t start = hash % RL_BATCH_KEY_CAPACITY;
  uint32_t index = start;
  do {
    uint32_t value;
    do value = g_words[index].load(std::memory_order_acquire);
    while (value == SLOT_WRITING);
    if (value == SLOT_EMPTY) return nullptr;
    if (value == hash && g_keys[index].key == key) return g_keys[index].reservation;
    index = (index + 1) % RL_BATCH_KEY_CAPACITY;
  } while (index != start);
  return nullptr;
}

// The counter keeps rising when reservations are refused for lack of room, so it is cut to the
// records that exist.
uint32_t live_reservations(const rl_batched_pass* pass) {
  return std::min(pass->reservation_count.load(std::memory_order_relaxed), RL_BATCH_RESERVATION_CAPACITY);
}

// Descending by material, then mesh address, then layer mask (unsigned; dead records first).
bool reservation_before(const rl_batch_reservation* a, const rl_batch_reservation* b) {
  // The unsigned cast turns a dead record's -1 into 0xFFFFFFFF, the largest value, which puts it
  // at the front.
  const uint32_t ma = static_cast<uint32_t>(a->material), mb = static_cast<uint32_t>(b->material);
  if (ma != mb) return ma > mb;
  const auto pa = reinterpret_cast<uintptr_t>(a->mesh), pb = reinterpret_cast<uintptr_t>(b->mesh);
  if (pa != pb) return pa > pb;
  return a->layer_mask > b->layer_mask;
}

rl_batch_geometry geometry_of(const rl_mesh* mesh) {
  rl_batch_geometry g;
  if (mesh == nullptr || mesh->data == nullptr) return g;
  g.vertex_count = mesh->data->vertex_count;
  g.vertex_stride = mesh->data->vertex_stride;
  g.vertex_format = mesh->data->vertex_format;
  g.primitive = mesh->data->primitive;
  g.vertex_buffer = mesh->vertex_buffer;
  g.index_buffer = mesh->index_buffer;
  return g;
}

void set_selectors(uint32_t type, uint32_t variant) {
  rl_state_manager* s = rl_context_state_manager();
  if (s == nullptr) return;
  s->shader_type = type;
  s->shader_variant = variant;
}

void identity_world() {
  rl_state_set_world(matrix43{});
  rl_state_commit_transforms();
}

// A forced handle replaces the item's own material; -1 means none is forced.
int32_t effective_handle(uint32_t material) {
  const int32_t forced = rl_material_forced_handle();
  return forced != -1 ? forced : static_cast<int32_t>(material);
}

bool drawn_with_groups(const rl_batch_item& item) { return item.group != nullptr && item.group->compiled; }

// Every matching item of the run drawn one instance at a time, each instance in every pass.
void draw_run_by_instance(rl_draw_context* context, const rl_batched_pass* pass, uint32_t first, uint32_t end,
                          uint32_t mask, int32_t handle, int32_t passes, bool skip_compiled) {
  set_selectors(1, 0);
  for (uint32_t i = first; i < end; ++i) {
    const rl_batch_item& item = g_items[i];
    if ((item.layer_mask & mask) == 0 || (skip_compiled && drawn_with_groups(item))) continue;
    rl_batch_instance_setup(context, &item, pass->stream);
    // All passes of one instance are drawn before the next instance starts, so the material is
    // bound again for each pass of each instance.
    for (uint32_t k = 0; k < item.count; ++k) {
      for (int32_t p = 0; p < passes; ++p) {
        rl_material_handle_bind(handle, p);
        rl_batch_instance_draw(context, &item, &item.instances[k]);
      }
    }
    // The item's vertex stream and index buffer are let go before the next item binds its own.
    rl_device* device = nullptr;
    if (rl_context_get_device(&device)) {
      rl_device_set_stream_cached(device, 0, {}, 0, 0, 0, false);
      rl_device_set_index_buffer_cached(device, {});
    }
    t_instance_source = nullptr;
  }
  // Back to the selectors that `render` set, which the following runs with instanced groups rely
  // on.
  set_selectors(1, 1);
}

}  // namespace

// The mask fills the high 32 bits, the low 16 bits of the mesh serial come next and the low 16
// bits of the material last: material 5, serial 3 and mask 1 give 0x0000000100030005. A null mesh
// counts as serial 0.
uint64_t rl_batch_key(int32_t material, const rl_mesh* mesh, uint32_t layer_mask) {
  const uint32_t serial = mesh != nullptr ? mesh->serial : 0;
  const uint32_t low = (static_cast<uint32_t>(material) & 0xFFFFu) | (serial & 0xFFFFu) << 16;
  return uint64_t{layer_mask} << 32 | low;
}

// The two highest hashes are moved down by 2: 0xFFFFFFFF becomes 0xFFFFFFFD and 0xFFFFFFFE becomes
// 0xFFFFFFFC. Without this a stored key could look like an empty or locked slot.
uint32_t rl_batch_key_hash(uint64_t key) {
  const uint32_t hash = hash_uint64_mixed(key);
  // The two marks of the slot words stay apart from every hash.
  return hash >= SLOT_WRITING ? hash - 2u : hash;
}

rl_object_pool& rl_batched_pass_pool() {
  static rl_object_pool pool("rl_batched_pass", RL_BATCHED_PASS_SIGNATURE, sizeof(rl_batched_pass),
                             RL_BATCHED_PASS_POOL_SIZE, true);
  return pool;
}

namespace {
[[maybe_unused]] const bool POOL_DESCRIBED = (rl_batched_pass_pool(), true);
}  // namespace

// The stream is made first and given back when the pass pool is empty, so a failure keeps nothing.
// Success also empties the shared key table, which would cut off the lookups of a pass still in
// use.
rl_batched_pass* rl_batched_pass::create() {
  rl_mesh_instance_stream* stream = rl_mesh_instance_stream::create();
  if (stream == nullptr) return nullptr;
  rl_batched_pass* pass = rl_batched_pass_pool().make<rl_batched_pass>();
  if (pass == nullptr) {
    stream->release();
    return nullptr;
  }
  pass->stream = stream;
  empty_key_table();
  g_order_count = 0;
  return pass;
}

void rl_batched_pass::release() { rl_batched_pass_pool().give_back_now(this); }

// The items lie in a global table that outlives the pass, so their groups have to be released and
// cleared here by hand.
rl_batched_pass::~rl_batched_pass() {
  for (uint32_t i = 0; i < item_count; ++i) {
    if (g_items[i].group != nullptr) g_items[i].group->release();
    g_items[i].group = nullptr;
  }
  item_count = 0;
  if (stream != nullptr) stream->release();
  stream = nullptr;
  signature = 0;
}

// Returns the running total for the key, or 0 when nothing was reserved: reserving 3 and then 4
// for the same key returns 3 and then 7. No slots are handed out yet; prepare does that from the
// totals.
uint32_t rl_batched_pass_reserve(rl_batched_pass* pass, int32_t material, rl_mesh* mesh, uint32_t layer_mask,
                                 uint32_t count) {
  if (pass == nullptr || material == -1) return 0;
  const uint64_t key = rl_batch_key(material, mesh, layer_mask);
  rl_batch_reservation* record = key_find(key);
  if (record == nullptr) {
    // The atomic add gives this thread a record of its own, so its fields can be filled without a
    // lock before key_insert makes it visible to others.
    const uint32_t index = pass->reservation_count.fetch_add(1, std::memory_order_relaxed);
    if (index >= RL_BATCH_RESERVATION_CAPACITY) {
      raise_overflow(RL_OVERFLOW_BATCH_RESERVATIONS);
      return 0;
    }
    rl_batch_reservation* fresh = &g_reservations[index];
    fresh->material = material;
    fresh->mesh = mesh;
    fresh->layer_mask = layer_mask;
    fresh->count.store(0, std::memory_order_relaxed);
    fresh->first_slot = 0;
    record = key_insert(key, fresh);
    if (record != fresh) fresh->material = -1;  // another thread's record holds the key, or the table is full
    if (record == nullptr) return 0;
  }
  // `record` may belong to another thread that inserted the same key first; both counts then add
  // up there.
  return record->count.fetch_add(count, std::memory_order_relaxed) + count;
}

// Hands out part of the range that prepare gave this key. With 5 reserved and 3 already claimed, a
// claim of 4 is granted 2 and raises the overflow bit; the next one gets null. Callers must write
// no more than `granted` slots.
rl_batch_instance* rl_batched_pass_claim(rl_batched_pass* pass, int32_t material, rl_mesh* mesh, uint32_t layer_mask,
                                         uint32_t count, uint32_t* granted) {
  if (granted != nullptr) *granted = 0;
  if (pass == nullptr) return nullptr;
  rl_batch_reservation* record = key_find(rl_batch_key(material, mesh, layer_mask));
  if (record == nullptr) return nullptr;
  // The records never move, so the distance from the table's start is the index into g_reserved.
  const uint32_t reserved = g_reserved[record - g_reservations];
  // The count rises by the full request even when less is granted, which is why build cuts it to
  // the reserved number again.
  const uint32_t previous = record->count.fetch_add(count, std::memory_order_relaxed);
  if (previous >= reserved) {
    raise_overflow(RL_OVERFLOW_BATCH_INSTANCES);
    return nullptr;
  }
  uint32_t given = count;
  if (count > reserved - previous) {
    given = reserved - previous;
    raise_overflow(RL_OVERFLOW_BATCH_INSTANCES);
  }
  if (granted != nullptr) *granted = given;
  return &g_slots[record->first_slot + previous];
}

bool rl_batched_pass_add_parts(rl_batched_pass* pass, uint32_t count, const rl_batch_part* records) {
  if (pass == nullptr || records == nullptr) return false;
  // The add gives each caller its own block ending at `total`: with 10 parts stored, adding 3
  // gives 13 and fills indices 10 to 12. A batch is taken whole or refused, never split.
  const uint32_t total = pass->part_count.fetch_add(count, std::memory_order_relaxed) + count;
  if (total >= RL_BATCH_PART_CAPACITY) {
    raise_overflow(RL_OVERFLOW_BATCH_PARTS);
    return false;
  }
  std::memcpy(&g_parts[total - count], records, sizeof(rl_batch_part) * count);
  return true;
}

// Only the pointer is stored, so the instance must stay alive until the pass has been rendered.
bool rl_batched_pass_add_extra(rl_batched_pass* pass, rl_renderable_instance* instance) {
  if (pass == nullptr) return false;
  const uint32_t n = pass->extra_count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n > RL_BATCH_EXTRA_CAPACITY) {
    raise_overflow(RL_OVERFLOW_BATCH_EXTRAS);
    return false;
  }
  g_extras[n - 1] = instance;
  return true;
}

// Ends the counting phase and opens the claiming phase. Each live reservation gets one unbroken
// slot range, laid out in drawing order.
void rl_batched_pass::prepare() {
  rl_mesh_instance_stream_reset(stream);
  total_slots = 0;
  extra_count.store(0, std::memory_order_relaxed);
  part_count.store(0, std::memory_order_relaxed);
  g_order_count = live_reservations(this);
  for (uint32_t i = 0; i < g_order_count; ++i) g_order[i] = &g_reservations[i];
  // Pointers are sorted instead of records, because g_reserved is indexed by a record's place in
  // g_reservations.
  std::stable_sort(g_order, g_order + g_order_count, reservation_before);
  // The table is refilled below with only the reservations that received a range, so claims for
  // dropped ones find nothing.
  empty_key_table();
  uint32_t total = 0;
  for (uint32_t i = 0; i < g_order_count; ++i) {
    rl_batch_reservation* r = g_order[i];
    const uint32_t wanted = r->count.load(std::memory_order_relaxed);
    g_reserved[r - g_reservations] = 0;
    if (r->material == -1) continue;
    // The sum is made in 64 bits so that a huge count cannot wrap past the test. A reservation
    // that does not fit is dropped whole, while a later, smaller one may still fit.
    if (uint64_t{total} + wanted > RL_BATCH_SLOT_CAPACITY) {
      r->material = -1;
      raise_overflow(RL_OVERFLOW_BATCH_INSTANCES);
      continue;
    }
    // Ranges follow each other without gaps: counts of 3, 5 and 2 start at slots 0, 3 and 8 and
    // leave a total of 10.
    r->first_slot = total;
    total += wanted;
    g_reserved[r - g_reservations] = wanted;
    // From here on the same counter tracks claimed instances instead of wanted ones.
    r->count.store(0, std::memory_order_relaxed);
    key_insert(rl_batch_key(r->material, r->mesh, r->layer_mask), r);
  }
  total_slots = total;
  item_count = 0;
  rl_compiled_group_reset_node_count();
}

// Runs after the last claim. Items are made in the sorted order, so those of one material end up
// next to each other, which the run search in `render` depends on.
void rl_batched_pass::build() {
  // Refused additions also raised these counters, so they are cut back before being used as table
  // lengths.
  if (extra_count.load() > RL_BATCH_EXTRA_CAPACITY) extra_count.store(RL_BATCH_EXTRA_CAPACITY);
  if (part_count.load() > RL_BATCH_PART_CAPACITY) part_count.store(RL_BATCH_PART_CAPACITY);
  if (reservation_count.load() > RL_BATCH_RESERVATION_CAPACITY) reservation_count.store(RL_BATCH_RESERVATION_CAPACITY);
  for (uint32_t i = 0; i < g_order_count; ++i) {
    rl_batch_reservation* r = g_order[i];
    // Only claimed slots have been handed out, so the item covers those and not the whole reserved
    // range; a reservation nobody claimed makes no item.
    const uint32_t claimed = std::min(r->count.load(std::memory_order_relaxed), g_reserved[r - g_reservations]);
    if (r->material == -1 || claimed == 0) continue;
    if (item_count >= RL_BATCH_ITEM_CAPACITY) {
      raise_overflow(RL_OVERFLOW_BATCH_ITEMS);
      break;
    }
    rl_batch_item& item = g_items[item_count++];
    item.material = static_cast<uint32_t>(r->material);
    item.layer_mask = r->layer_mask;
    item.instances = &g_slots[r->first_slot];
    item.count = claimed;
    item.geometry = geometry_of(r->mesh);
    item.group = nullptr;
    // Instanced groups for the vertex formats whose instance rows the instanced shaders read.
    if (rl_material_handle_uses_compiled_groups(r->material) &&
        rl_vertex_format_draws_instanced(item.geometry.vertex_format)) {
      item.group = rl_compiled_render_group::create();
      if (item.group != nullptr) item.group->compile(nullptr, &item, stream);
    }
  }
  const uint32_t parts = part_count.load();
  // Brings parts of the same material and owner together, so that render_parts can pass them on in
  // one call.
  std::stable_sort(g_parts, g_parts + parts, [](const rl_batch_part& a, const rl_batch_part& b) {
    if (a.material != b.material) return a.material > b.material;
    return reinterpret_cast<uintptr_t>(a.owner) > reinterpret_cast<uintptr_t>(b.owner);
  });
}

// Draws the items material by material, then the extras, filtering both by `mask`. It leaves a
// white tint and an identity world behind.
void rl_batched_pass::render(rl_draw_context* context, rl_camera*, uint32_t mask, bool own_draw) {
  identity_world();
  rl_state_set_tint(1.0f, 1.0f, 1.0f, 1.0f);
  set_selectors(1, 1);
  for (uint32_t first = 0; first < item_count;) {
    uint32_t end = first + 1;
    while (end < item_count && g_items[end].material == g_items[first].material) ++end;
    // A run without an item in the mask is skipped before its material is looked up or bound.
    bool takes_part = false;
    for (uint32_t i = first; i < end; ++i) takes_part = takes_part || (g_items[i].layer_mask & mask) != 0;
    if (takes_part) {
      // The override is applied per run, so it also decides the pass count and whether groups are
      // used.
      const int32_t handle = effective_handle(g_items[first].material);
      const int32_t passes = rl_material_handle_get_pass_count(handle);
      if (rl_material_handle_uses_compiled_groups(handle)) {
        bool by_instance = false;
        // Here the passes are the outer loop: one bind serves every grouped item of the run,
        // unlike the drawing by instance.
        for (int32_t p = 0; p < passes; ++p) {
          rl_material_handle_bind(handle, p);
          for (uint32_t i = first; i < end; ++i) {
            if ((g_items[i].layer_mask & mask) == 0) continue;
            if (drawn_with_groups(g_items[i]))
              rl_compiled_render_group_draw(g_items[i].group, context);
            else
              by_instance = true;
          }
        }
        // Items without an instanced group (a vertex format without instance rows, a full node
        // pool or ring) are drawn one instance at a time.
        if (by_instance) draw_run_by_instance(context, this, first, end, mask, handle, passes, true);
      } else {
        draw_run_by_instance(context, this, first, end, mask, handle, passes, false);
      }
      identity_world();
    }
    first = end;
  }
  const uint32_t extras = std::min(extra_count.load(), RL_BATCH_EXTRA_CAPACITY);
  for (uint32_t i = 0; i < extras; ++i) {
    rl_renderable_instance* extra = g_extras[i];
    // `own_draw` adds bit 1 to the flags, the bit on which a skirt without overlay leaves out its
    // effects.
    if (extra != nullptr && (extra->layer_mask & mask) != 0) extra->draw(context, nullptr, own_draw ? 3u : 1u);
  }
  rl_state_set_tint(1.0f, 1.0f, 1.0f, 1.0f);
  identity_world();
}

// Needs the order made by build. Each block of neighbours with the same material and owner goes to
// the owner once per material pass; a run longer than the local list is split over several blocks.
void rl_batched_pass::render_parts(rl_draw_context* context) {
  const uint32_t parts = std::min(part_count.load(), RL_BATCH_PART_CAPACITY);
  rl_decal* list[RL_BATCH_PART_BLOCK];
  for (uint32_t first = 0; first < parts;) {
    const rl_batch_part& head = g_parts[first];
    uint32_t end = first;
    while (end < parts && end - first < RL_BATCH_PART_BLOCK && g_parts[end].material == head.material &&
           g_parts[end].owner == head.owner) {
      list[end - first] = g_parts[end].part;
      ++end;
    }
    const int32_t handle = effective_handle(head.material);
    const int32_t passes = rl_material_handle_get_pass_count(handle);
    // Parts without an owner are stepped over, as there is nothing to draw them on.
    for (int32_t p = 0; p < passes && head.owner != nullptr; ++p) {
      rl_material_handle_bind(handle, p);
      head.owner->draw_material_effects(context, static_cast<int32_t>(end - first), list);
    }
    first = end;
  }
}

// The source is kept per thread, so this must be called on the thread that then calls
// rl_batch_instance_draw.
void rl_batch_instance_setup(rl_draw_context*, const rl_batch_item*, const rl_mesh_instance_stream* stream) {
  t_instance_source = stream;
}

// Draws one entry with the transform and colour of its stream record. Without a record or either
// buffer it returns before touching the device, and the draw is not counted.
void rl_batch_instance_draw(rl_draw_context*, const rl_batch_item* item, const rl_batch_instance* entry) {
  if (item == nullptr || entry == nullptr) return;
  const rl_instance_record* record = rl_mesh_instance_stream_record(t_instance_source, entry->stream_index);
  const rl_batch_geometry& g = item->geometry;
  if (record == nullptr || !g.vertex_buffer.buffer || !g.index_buffer.buffer) return;
  rl_device* device = rl_draw_bind_geometry(g.vertex_format, g.vertex_buffer, g.vertex_stride, 0, g.index_buffer);
  if (device == nullptr) return;
  // The three rows of the record's matrix go to registers 16 to 18.
  device->set_vs_float_constants(16, &record->rows[0][0], 3);
  // The record's colour bytes back in 0..1, as the individual draw uploads the instance constant.
  const float colour[4] = {float((record->colour >> 16) & 0xFF) / 255.0f, float((record->colour >> 8) & 0xFF) / 255.0f,
                           float(record->colour & 0xFF) / 255.0f, float(record->colour >> 24) / 255.0f};
  // Bits 16 to 23 come first and the top byte last: 0x80FF0000 uploads 1, 0, 0 and about 0.5.
  device->set_vs_float_constants(15, colour, 1);
  rl_device_commit_state(device);
  device->draw_indexed(g.primitive == 1 ? 2 : 0, 0, 0, g.vertex_count, entry->first_index,
                       rl_draw_primitive_count(g.primitive, entry->index_count));
  rl_batch_count_draw(1);
}

// One call stands for one draw call, however many instances it covered.
void rl_batch_count_draw(uint32_t instances) {
  g_draw_calls.fetch_add(1, std::memory_order_relaxed);
  g_instances.fetch_add(instances, std::memory_order_relaxed);
}

uint64_t rl_batch_draw_calls() { return g_draw_calls.load(std::memory_order_relaxed); }
uint64_t rl_batch_instances_drawn() { return g_instances.load(std::memory_order_relaxed); }

uint32_t rl_batched_pass_item_count(const rl_batched_pass* pass) { return pass != nullptr ? pass->item_count : 0; }

// Points into the shared table, so the item is good only until the tables are filled again.
const rl_batch_item* rl_batched_pass_item(const rl_batched_pass* pass, uint32_t index) {
  return pass != nullptr && index < pass->item_count ? &g_items[index] : nullptr;
}

// The index follows the order of creation, not of drawing, and is checked against the capacity
// only, so the record may be unused or left from earlier.
const rl_batch_reservation* rl_batched_pass_reservation(uint32_t index) {
  return index < RL_BATCH_RESERVATION_CAPACITY ? &g_reservations[index] : nullptr;
}

const rl_batch_part* rl_batched_pass_part(uint32_t index) {
  return index < RL_BATCH_PART_CAPACITY ? &g_parts[index] : nullptr;
}

// After prepare this finds only reservations that were given slots.
const rl_batch_reservation* rl_batched_pass_find(int32_t material, const rl_mesh* mesh, uint32_t layer_mask) {
  return key_find(rl_batch_key(material, mesh, layer_mask));
}
