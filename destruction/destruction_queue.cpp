#include "destruction/destruction_queue.h"

#include <cmath>
#include <cstdlib>

#include "base/message.h"
#include "base/sync.h"
#include "multi/multi_match.h"
#include "world/object.h"
#include "world/world.h"

namespace {

struct queue_state {
  destruction_request records[DESTRUCTION_QUEUE_CAPACITY];
  int count = 0;
  int pass_count = 0;
};
queue_state g_queue;
destruction_queue_hooks g_hooks;
destruction_handler g_handlers[DESTRUCTION_KIND_COUNT] = {};

constexpr float MERGE_DISTANCE_SQUARED = 0.25f;
constexpr float MERGE_COS = 0.8660254f;
constexpr int NETWORK_HEAD_LIMIT = 5;

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool merges_on(int kind) {
  return kind == DESTRUCTION_DIRECT_HIT || kind == DESTRUCTION_COLLISION || kind == DESTRUCTION_COLLISION_PAIR ||
         kind == DESTRUCTION_MODE || kind == DESTRUCTION_LINK_BROKEN;
}

destruction_request* claim() {
  if (g_queue.count >= DESTRUCTION_QUEUE_CAPACITY) {
    msg_set("The destruction queue is full (%d requests)", DESTRUCTION_QUEUE_CAPACITY);
    return nullptr;
  }
  destruction_request* r = &g_queue.records[g_queue.count++];
  *r = destruction_request{};
  return r;
}

// The used vectors: single player and the network's quantisers alike take the raw values here.
// MINIMAL: the network quantisers are not built; every machine copies the raw values.
void network_finalise(destruction_request* r) {
  r->position = r->raw_position;
  r->direction = r->raw_direction;
  r->position_b = r->raw_position_b;
  r->direction_b = r->raw_direction_b;
}

// A building a request may act on: it exists and is not being destroyed.
object* live_target(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  object* o = g_hooks.resolve ? g_hooks.resolve(handle) : object_from_handle(handle);
  return o && !o->is_being_destroyed() ? o : nullptr;
}

bool piece_in(object* building, int piece) {
  int count = g_hooks.piece_count ? g_hooks.piece_count(building) : -1;
  return piece >= 0 && piece < count;
}

bool link_in(object* building, int link) {
  int count = g_hooks.link_count ? g_hooks.link_count(building) : -1;
  return link >= 0 && link < count;
}

// The adder's entry test: off the authority only replayed requests pass; a replayed request must
// name a live building and carry finite vectors.
bool may_add(bool from_network) {
  if (destruction_is_authority() || from_network) return true;
  msg_set("Destruction requests are made by the authority only");
  return false;
}

object* checked_target(object_handle target, const vector3& position, const vector3& direction) {
  object* o = live_target(target);
  if (!o) {
    msg_set("Destruction request for a building that does not exist: %u", target);
    return nullptr;
  }
  if (!finite(position) || !finite(direction)) {
    msg_set("Destruction request with a vector that is not finite");
    return nullptr;
  }
  return o;
}

}  // namespace

uint16_t destruction_damage_encode(uint32_t damage) {
  if (damage < 0x800) return static_cast<uint16_t>(damage);
  int high = 31 - __builtin_clz(damage);
  int exponent = high - 10;
  return static_cast<uint16_t>((exponent << 11) | (damage >> exponent));
}

uint32_t destruction_damage_decode(uint16_t packed) {
  uint32_t mantissa = packed & 0x7ff;
  uint32_t exponent = packed >> 11;
  return mantissa << exponent;
}

bool destruction_is_authority() {
  if (!multi_match_active()) return true;
  if (!multi_is_host()) return false;
  return multi_host_migration_state() == 0;
}
bool destruction_is_network_client() { return !destruction_is_authority(); }
bool destruction_is_network_host() { return multi_match_active() && destruction_is_authority(); }

void destruction_queue_hooks_install(const destruction_queue_hooks* hooks) {
  g_hooks = hooks ? *hooks : destruction_queue_hooks{};
}

void destruction_handler_set(int kind, destruction_handler handler) {
  if (kind >= 0 && kind < DESTRUCTION_KIND_COUNT) g_handlers[kind] = handler;
}

critical_section* destruction_queue_lock() {
  static critical_section section;
  static bool made = [] {
    critical_section_init(&section);
    return true;
  }();
  (void)made;
  return &section;
}

bool destruction_request_merge_test(const destruction_request& c, int kind, int piece, int piece_b, uint8_t flags,
                                    const kit_shape* contact_shape, uint16_t part_key, const vector3& position,
                                    const vector3& direction, int count) {
  if ((c.flags & REQUEST_HANDLED_OUT) != (flags & REQUEST_HANDLED_OUT)) return false;
  switch (kind) {
    case DESTRUCTION_DIRECT_HIT:
      for (int i = 0; i < c.entry_count; ++i) {
        if (c.entries.hits[i].piece == piece) return true;
      }
      return c.entry_count < 7 && vector3_distance_squared(c.raw_position, position) < MERGE_DISTANCE_SQUARED &&
             vector3_dot(c.raw_direction, direction) > MERGE_COS;
    case DESTRUCTION_LINK_BROKEN:
      return c.entry_count < 7 && (c.flags & REQUEST_PIECE_ENTRIES) == (flags & REQUEST_PIECE_ENTRIES);
    case DESTRUCTION_MODE: return c.entry_count + count < 8;
    case DESTRUCTION_COLLISION:
    case DESTRUCTION_COLLISION_PAIR:
      return c.piece == piece && c.piece_b == piece_b && c.part_count < REQUEST_PART_KEYS;
    default: return false;
  }
}

destruction_request* destruction_request_add(int kind, object_handle target, object_handle target_b, int piece,
                                             int piece_b, uint8_t flags, const kit_shape* contact_shape,
                                             uint16_t part_key, const vector3& position, const vector3& direction,
                                             int count) {
  critical_section_guard guard(destruction_queue_lock());
  if (destruction_is_authority() && merges_on(kind)) {
    for (int i = g_queue.count - 1; i >= g_queue.pass_count; --i) {
      destruction_request& c = g_queue.records[i];
      if (c.kind != kind || c.target != target || c.target_b != target_b) break;
      if (!destruction_request_merge_test(c, kind, piece, piece_b, flags, contact_shape, part_key, position, direction,
                                          count)) {
        continue;
      }
      if ((kind == DESTRUCTION_COLLISION || kind == DESTRUCTION_COLLISION_PAIR) && c.contact_shape == contact_shape &&
          part_key != REQUEST_KEY_EMPTY) {
        c.part_keys[c.part_count++] = part_key;
      }
      return &c;
    }
  }
  destruction_request* r = claim();
  if (!r) return nullptr;
  r->kind = kind;
  r->target = target;
  r->target_b = target_b;
  r->piece = piece;
  r->piece_b = piece_b;
  r->flags = flags;
  if (contact_shape && part_key != REQUEST_KEY_EMPTY) {
    r->contact_shape = contact_shape;
    r->part_keys[0] = part_key;
    r->part_count = 1;
  }
  return r;
}

bool destruction_queue_add_explosion(object_handle target, object_handle cause, int info, float scale,
                                     const vector3& position, const vector3& direction, bool from_network) {
  if (!may_add(from_network) || !checked_target(target, position, direction)) return false;
  if (!std::isfinite(scale) || scale < 0.0f) {
    msg_set("Explosion request with a bad radius scale");
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = claim();
  if (!r) return false;
  r->kind = DESTRUCTION_EXPLOSION;
  r->target = target;
  r->cause = cause;
  r->info = info >= 0 && info < 255 ? info : 255;
  r->scale = scale;
  r->raw_position = position;
  r->raw_direction = direction;
  network_finalise(r);
  return true;
}

bool destruction_queue_add_direct_hit(object_handle target, object_handle cause, int count,
                                      const direct_hit_entry* entries, const vector3& position,
                                      const vector3& direction, bool from_network) {
  if (!may_add(from_network)) return false;
  object* building = checked_target(target, position, direction);
  if (!building) return false;
  if (count <= 0 || count > 7 || !entries) {
    msg_set("Direct hit request with %d hits", count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!piece_in(building, entries[i].piece)) {
      msg_set("Direct hit request for piece %d, not on building %u", entries[i].piece, target);
      return false;
    }
  }
  critical_section_guard guard(destruction_queue_lock());
  for (int i = 0; i < count; ++i) {
    destruction_request* r =
        destruction_request_add(DESTRUCTION_DIRECT_HIT, target, OBJECT_HANDLE_NONE, entries[i].piece, -1, 0, nullptr,
                                REQUEST_KEY_EMPTY, position, direction, 1);
    if (!r) return false;
    if (r->entry_count == 0) {
      r->cause = cause;
      r->raw_position = position;
      r->raw_direction = direction;
      network_finalise(r);
    }
    int slot = 0;
    while (slot < r->entry_count && r->entries.hits[slot].piece != entries[i].piece) ++slot;
    if (slot == r->entry_count) ++r->entry_count;
    r->entries.hits[slot].piece = static_cast<int16_t>(entries[i].piece);
    r->entries.hits[slot].damage = destruction_damage_encode(entries[i].damage);
  }
  return true;
}

destruction_request* destruction_request_add_sub_pieces(object_handle target, int piece) {
  critical_section_guard guard(destruction_queue_lock());
  for (int i = g_queue.count - 1; i >= g_queue.pass_count; --i) {
    destruction_request& c = g_queue.records[i];
    if (c.kind != DESTRUCTION_SUB_PIECES || c.target != target || (c.flags & REQUEST_HANDLED_OUT)) continue;
    for (int e = 0; e < c.entry_count; ++e) {
      if (c.entries.pieces[e] == static_cast<uint16_t>(piece)) return nullptr;
    }
    if (c.entry_count < 15) return &c;
    break;
  }
  destruction_request* r = claim();
  if (!r) return nullptr;
  r->kind = DESTRUCTION_SUB_PIECES;
  r->target = target;
  return r;
}

bool destruction_queue_add_sub_pieces(object_handle target, const int32_t* pieces, int count, bool from_network) {
  if (!may_add(from_network)) return false;
  object* building = checked_target(target, {}, {});
  if (!building) return false;
  if (count <= 0 || !pieces) return false;
  for (int i = 0; i < count; ++i) {
    if (!piece_in(building, pieces[i])) {
      msg_set("Sub-piece request for piece %d, not on building %u", pieces[i], target);
      return false;
    }
  }
  critical_section_guard guard(destruction_queue_lock());
  for (int i = 0; i < count; ++i) {
    destruction_request* r = destruction_request_add_sub_pieces(target, pieces[i]);
    if (!r) continue;
    r->entries.pieces[r->entry_count++] = static_cast<uint16_t>(pieces[i]);
  }
  return true;
}

bool destruction_queue_add_repair(object_handle target, const vector3& position, float radius, int rate,
                                  object_handle cause, bool from_network) {
  if (!may_add(from_network) || !checked_target(target, position, {})) return false;
  if (!std::isfinite(radius) || radius <= 0.0f || radius > 1000.0f || rate < 0 || rate > 255) {
    msg_set("Repair request with radius %g and rate %d", double(radius), rate);
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = claim();
  if (!r) return false;
  r->kind = DESTRUCTION_REPAIR;
  r->target = target;
  r->info = rate;
  r->amount.radius = radius;
  r->cause = cause;
  r->raw_position = position;
  network_finalise(r);
  return true;
}

bool destruction_queue_add_network_destroy(object_handle target, object_handle cause, bool from_network) {
  if (!may_add(from_network)) return false;
  if (from_network && multi_match_active() && !(g_hooks.sender_is_host && g_hooks.sender_is_host())) {
    msg_set("A building removal came from a machine that is not the host");
    return false;
  }
  if (!checked_target(target, {}, {})) return false;
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = claim();
  if (!r) return false;
  r->kind = DESTRUCTION_NETWORK_DESTROY;
  r->target = target;
  r->cause = cause;
  network_finalise(r);
  return true;
}

bool destruction_queue_add_shardify(bool from_network) {
  if (!may_add(from_network)) return false;
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = claim();
  if (!r) return false;
  r->kind = DESTRUCTION_SHARDIFY;
  return true;
}

bool destruction_queue_add_destruction_mode(const int32_t* handles, int count, bool from_network) {
  if (!may_add(from_network)) return false;
  if (from_network && multi_match_active() && !(g_hooks.sender_is_host && g_hooks.sender_is_host())) {
    msg_set("A destruction mode change came from a machine that is not the host");
    return false;
  }
  if (count <= 0 || count > 8 || !handles) {
    msg_set("Destruction mode request with %d buildings", count);
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_request_add(DESTRUCTION_MODE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, -1, -1, 0,
                                                   nullptr, REQUEST_KEY_EMPTY, {}, {}, count);
  if (!r) return false;
  for (int i = 0; i < count; ++i) r->entries.handles[r->entry_count++] = handles[i];
  return true;
}

int destruction_kind_priority(int kind) {
  switch (kind) {
    case DESTRUCTION_NETWORK_DESTROY: return 10;
    case DESTRUCTION_MODE: return 8;
    case DESTRUCTION_SLICE: return 6;
    case DESTRUCTION_REPAIR: return g_hooks.last_substep && g_hooks.last_substep() ? 4 : -1;
    case DESTRUCTION_LINK_BROKEN: return 0;
    default: return 1;
  }
}

int destruction_request_compare(const destruction_request& a, const destruction_request& b) {
  int out_a = a.flags & REQUEST_HANDLED_OUT, out_b = b.flags & REQUEST_HANDLED_OUT;
  if (out_a || out_b) return out_b - out_a;
  return destruction_kind_priority(b.kind) - destruction_kind_priority(a.kind);
}

void destruction_request_validate(destruction_request& r) {
  if (r.flags & REQUEST_HANDLED_OUT) return;
  auto usable = [](object_handle h) {
    object* o = live_target(h);
    return o && !(g_hooks.invulnerable && g_hooks.invulnerable(o)) ? o : nullptr;
  };
  object* target = nullptr;
  bool ok = true;
  switch (r.kind) {
    case DESTRUCTION_EXPLOSION:
    case DESTRUCTION_DIRECT_HIT:
    case DESTRUCTION_SUB_PIECES:
    case DESTRUCTION_COLLISION:
    case DESTRUCTION_SHATTER:
    case DESTRUCTION_CUT:
    case DESTRUCTION_VEHICLE_BOX:
    case DESTRUCTION_LINK_BROKEN:
    case DESTRUCTION_SLICE: ok = (target = usable(r.target)) != nullptr; break;
    case DESTRUCTION_COLLISION_PAIR: {
      object* b = usable(r.target_b);
      ok = (target = usable(r.target)) != nullptr && b && (r.piece_b < 0 || piece_in(b, r.piece_b));
      break;
    }
    case DESTRUCTION_REPAIR: ok = live_target(r.target) != nullptr; break;
    case DESTRUCTION_NETWORK_DESTROY:
    case DESTRUCTION_SHARDIFY:
    case DESTRUCTION_MODE: break;
    default: ok = false;
  }
  if (ok && r.kind == DESTRUCTION_DIRECT_HIT) {
    for (int i = 0; i < r.entry_count && ok; ++i) ok = piece_in(target, r.entries.hits[i].piece);
  } else if (ok && r.kind == DESTRUCTION_SUB_PIECES) {
    for (int i = 0; i < r.entry_count && ok; ++i) ok = piece_in(target, r.entries.pieces[i]);
  } else if (ok && (r.kind == DESTRUCTION_COLLISION || r.kind == DESTRUCTION_COLLISION_PAIR) && r.piece >= 0) {
    ok = piece_in(target, r.piece);
  } else if (ok && r.kind == DESTRUCTION_LINK_BROKEN) {
    bool pieces = (r.flags & REQUEST_PIECE_ENTRIES) != 0;
    for (int i = 0; i < r.entry_count && ok; ++i) {
      ok = pieces ? piece_in(target, r.entries.links[i]) : link_in(target, r.entries.links[i]);
    }
  }
  if (!ok) r.flags |= REQUEST_INVALID;
}

void destruction_queue_sort() {
  std::qsort(g_queue.records, static_cast<size_t>(g_queue.count), sizeof(destruction_request),
             [](const void* a, const void* b) {
               return destruction_request_compare(*static_cast<const destruction_request*>(a),
                                                  *static_cast<const destruction_request*>(b));
             });
}

namespace {

// Networked match: how many records this pass handles; the queue behind them is cut to the limit.
int network_prepare() {
  for (int i = 0; i < g_queue.count; ++i) destruction_request_validate(g_queue.records[i]);
  bool last = (g_hooks.last_substep && g_hooks.last_substep()) || multi_host_migration_state() != 0;
  bool authority = destruction_is_authority();
  if (authority) destruction_queue_sort();
  int skip = 0;
  while (skip < g_queue.count && (g_queue.records[skip].flags & REQUEST_HANDLED_OUT)) ++skip;
  int head = 0;
  while (skip + head < g_queue.count && head < NETWORK_HEAD_LIMIT) {
    if (g_queue.records[skip + head].kind == DESTRUCTION_REPAIR && !last) break;
    ++head;
  }
  int limit = g_hooks.round_state && g_hooks.round_state() == 1 ? 30 : 15;
  int rest = g_queue.count - skip - head;
  if (rest > limit) {
    int m = 0;
    while (skip + head + m < g_queue.count && g_queue.records[skip + head + m].kind == DESTRUCTION_NETWORK_DESTROY) {
      ++m;
    }
    int take = last ? (m > limit ? m : limit) : limit + m;
    if (rest > take) g_queue.count = skip + head + take;
  }
  return skip + head;
}

// Networked authority: the handled records leave the queue, deferred ones stay for the next pass.
void network_finish(int handled) {
  for (int i = 0; i < g_queue.count; ++i) g_queue.records[i].contact_shape = nullptr;
  if (!destruction_is_authority()) {
    g_queue.count = 0;
    return;
  }
  int end = handled;
  for (int i = handled - 1; i >= 0; --i) {
    if (!(g_queue.records[i].flags & REQUEST_DEFERRED)) continue;
    destruction_request kept = g_queue.records[i];
    kept.flags &= static_cast<uint8_t>(~REQUEST_DEFERRED);
    for (int j = i; j < end - 1; ++j) g_queue.records[j] = g_queue.records[j + 1];
    g_queue.records[--end] = kept;
  }
  int remove = end;
  for (int i = remove; i < g_queue.count; ++i) g_queue.records[i - remove] = g_queue.records[i];
  g_queue.count -= remove;
}

}  // namespace

void destruction_queue_process() {
  bool networked = multi_match_active();
  int number = g_queue.count;
  if (networked) {
    if (destruction_is_authority() && !(g_hooks.round_state && g_hooks.round_state() != 0)) return;
    number = network_prepare();
  }
  g_queue.pass_count = number;
  for (int i = 0; i < number; ++i) {
    destruction_request& r = g_queue.records[i];
    if (r.flags & REQUEST_HANDLED_OUT) continue;
    if (r.kind >= 0 && r.kind < DESTRUCTION_KIND_COUNT && g_handlers[r.kind]) g_handlers[r.kind](r);
    if (!(r.flags & REQUEST_DEFERRED) && networked && destruction_is_authority() && g_hooks.report) {
      g_hooks.report(r);
    }
  }
  if (g_hooks.fracture_pass) g_hooks.fracture_pass();
  // The contact-part step (a touched child's break-through threshold) waits for the list shape to
  // name that value.
  if (networked && destruction_is_authority() && multi_host_migration_state() == 0) {
    network_finish(number);
  } else {
    if (networked) network_finish(number);
    g_queue.count = 0;
  }
  g_queue.pass_count = 0;
}

void destruction_queue_reset() {
  critical_section_guard guard(destruction_queue_lock());
  g_queue.count = 0;
  g_queue.pass_count = 0;
}

int destruction_queue_count() { return g_queue.count; }

destruction_request* destruction_queue_at(int index) {
  return index >= 0 && index < g_queue.count ? &g_queue.records[index] : nullptr;
}
