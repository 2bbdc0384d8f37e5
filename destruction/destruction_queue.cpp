/*
 * Stores destruction requests in one fixed array and prepares them for handling. Adding a request
 * takes the queue's lock, tries on the authority to merge it into a recent similar record, and
 * otherwise claims a fresh one. Validation marks requests whose building or indices no longer
 * hold, and the sort puts those first, then the rest by priority. Game-specific answers come
 * through a hook table whose entries may be null, so each use tests the entry first. A reset
 * empties the array and passes the level change on to the other destruction state.
 */
#include "destruction/destruction_queue.h"

#include <cmath>
#include <cstdlib>

#include "app/gameplay_tables.h"
#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/sync.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue_internal.h"
#include "services/multiplayer_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

destruction_queue_storage g_queue;
const destruction_queue_hooks DEFAULT_HOOKS{};
destruction_queue_hooks g_hooks = DEFAULT_HOOKS;
destruction_handler g_handlers[DESTRUCTION_KIND_COUNT] = {};
destruction_stamps g_stamps;
bool g_keep_fragments = true;

// Squared, so the limit is 0.5 units: hits 0.4 apart give 0.16 and pass.
constexpr float MERGE_DISTANCE_SQUARED = 0.25f;
// The cosine of 30 degrees, which is a true angle limit only when both directions have unit
// length.
constexpr float MERGE_COS = 0.8660254f;

bool merges_on(int kind) {
  return kind == DESTRUCTION_DIRECT_HIT || kind == DESTRUCTION_COLLISION || kind == DESTRUCTION_COLLISION_PAIR ||
         kind == DESTRUCTION_MODE || kind == DESTRUCTION_LINK_BROKEN;
}

}  // namespace

HOOK_TABLE_DEFINE(destruction_queue_hooks, g_hooks, DEFAULT_HOOKS);

destruction_queue_storage& destruction_queue_storage_get() { return g_queue; }

destruction_handler destruction_handler_get(int kind) {
  return kind >= 0 && kind < DESTRUCTION_KIND_COUNT ? g_handlers[kind] : nullptr;
}

bool destruction_finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Takes no lock itself, so the caller must hold destruction_queue_lock. The result points into the
// shared array: a later sort moves records, after which the pointer may name another request.
destruction_request* destruction_queue_claim() {
  if (g_queue.count >= DESTRUCTION_QUEUE_CAPACITY) {
    msg_set("The destruction queue is full (%d requests)", DESTRUCTION_QUEUE_CAPACITY);
    return nullptr;
  }
  destruction_request* r = &g_queue.records[g_queue.count++];
  *r = destruction_request{};
  return r;
}

// Fills the used vectors from the raw ones. Only the authority of a networked match passes them
// through the quantiser; single player and clients copy them exactly.
void destruction_request_finalise(destruction_request* r) {
  if (multi_match_active() && !destruction_is_network_client()) {
    multiplayer_services_get().quantize_event(r->raw_position, &r->position);
    multiplayer_services_get().quantize_event(r->raw_direction, &r->direction);
    multiplayer_services_get().quantize_event(r->raw_position_b, &r->position_b);
    multiplayer_services_get().quantize_event(r->raw_direction_b, &r->direction_b);
    return;
  }
  r->position = r->raw_position;
  r->direction = r->raw_direction;
  r->position_b = r->raw_position_b;
  r->direction_b = r->raw_direction_b;
}

object* destruction_live_target(object_handle handle) {
  if (handle == OBJECT_HANDLE_NONE) return nullptr;
  // An object already being destroyed counts as absent, so no request is accepted for it.
  object* o = g_hooks.resolve ? g_hooks.resolve(handle) : object_from_handle(handle);
  return o && !o->is_being_destroyed() ? o : nullptr;
}

bool destruction_piece_in(object* building, int piece) {
  // Without a hook, or with a shape not streamed in, the count is -1 and every index is refused.
  int count = g_hooks.piece_count ? g_hooks.piece_count(building) : -1;
  return piece >= 0 && piece < count;
}

bool destruction_link_in(object* building, int link) {
  int count = g_hooks.link_count ? g_hooks.link_count(building) : -1;
  return link >= 0 && link < count;
}

bool destruction_may_add(bool from_network) {
  if (destruction_is_authority() || from_network) return true;
  msg_set("Destruction requests are made by the authority only");
  return false;
}

object* destruction_checked_target(object_handle target, const vector3& position, const vector3& direction) {
  object* o = destruction_live_target(target);
  if (!o) {
    msg_set("Destruction request for a building that does not exist: %u", target);
    return nullptr;
  }
  if (!destruction_finite(position) || !destruction_finite(direction)) {
    msg_set("Destruction request with a vector that is not finite");
    return nullptr;
  }
  return o;
}

// Values below 2048 are kept exactly, with exponent 0. Larger ones are shifted until 11 bits
// remain, dropping the low bits: 3001 has its top bit at 11, so the exponent is 1, the mantissa
// 1500 and the packed value 2048 + 1500 = 3548, which decodes to 3000. The largest exponent is 21,
// so it fits its five bits.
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
  // While hosts migrate even the host answers false, so destruction_is_network_client is true
  // there and its local requests are refused.
  return multi_host_migration_state() == 0;
}
bool destruction_is_network_client() { return !destruction_is_authority(); }
bool destruction_is_network_host() { return multi_match_active() && destruction_is_authority(); }

void destruction_queue_hooks_install(const destruction_queue_hooks* hooks) {
  // Replaces the whole table: entries filled singly before this call are lost, and null leaves
  // every entry empty.
  g_hooks = hooks ? *hooks : destruction_queue_hooks{};
}
destruction_queue_hooks& destruction_queue_hooks_get() { return g_hooks; }

void destruction_handler_set(int kind, destruction_handler handler) {
  if (kind >= 0 && kind < DESTRUCTION_KIND_COUNT) g_handlers[kind] = handler;
}

critical_section* destruction_queue_lock() { return critical_section_of<struct destruction_queue_lock_tag>(); }

bool destruction_request_merge_test(const destruction_request& c, int kind, int piece, int piece_b, uint8_t flags,
                                    const kit_shape* contact_shape, uint16_t part_key, const vector3& position,
                                    const vector3& direction, int count) {
  (void)contact_shape;
  (void)part_key;
  // A live request must not join a record already invalid or cancelled, or it would be dropped
  // with it.
  if ((c.flags & REQUEST_HANDLED_OUT) != (flags & REQUEST_HANDLED_OUT)) return false;
  switch (kind) {
    case DESTRUCTION_DIRECT_HIT:
      for (int i = 0; i < c.entry_count; ++i) {
        // A piece already listed needs no new entry, so it merges even when all seven are used and
        // however far away the hit is.
        if (c.entries.hits[i].piece == piece) return true;
      }
      return c.entry_count < 7 && vector3_distance_squared(c.raw_position, position) < MERGE_DISTANCE_SQUARED &&
             vector3_dot(c.raw_direction, direction) > MERGE_COS;
    case DESTRUCTION_LINK_BROKEN:
      // Link and piece indices share one array and the flag says which it holds, so the two cannot
      // be mixed in a record.
      return c.entry_count < 7 && (c.flags & REQUEST_PIECE_ENTRIES) == (flags & REQUEST_PIECE_ENTRIES);
    // Keeps a merged record to seven handles: 5 held plus 2 new merge, 5 plus 3 start another
    // record.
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
  // The lock is re-entrant; a caller that fills the returned record must already hold it, since
  // this guard ends on return.
  critical_section_guard guard(destruction_queue_lock());
  if (destruction_is_authority() && merges_on(kind)) {
    // Searches from the newest record back and leaves those below pass_count alone.
    for (int i = g_queue.count - 1; i >= g_queue.pass_count; --i) {
      destruction_request& c = g_queue.records[i];
      // Stops at the first record of another kind or target, so a request never merges past an
      // unrelated one queued after its match.
      if (c.kind != kind || c.target != target || c.target_b != target_b) break;
      if (!destruction_request_merge_test(c, kind, piece, piece_b, flags, contact_shape, part_key, position, direction,
                                          count)) {
        continue;
      }
      // The key is kept only when the contact shape is the record's own, as part_keys belong to a
      // single shape. With another shape the request still merges, without its key.
      if ((kind == DESTRUCTION_COLLISION || kind == DESTRUCTION_COLLISION_PAIR) && c.contact_shape == contact_shape &&
          part_key != REQUEST_KEY_EMPTY) {
        c.part_keys[c.part_count++] = part_key;
      }
      return &c;
    }
  }
  destruction_request* r = destruction_queue_claim();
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

int destruction_kind_priority(int kind) {
  switch (kind) {
    case DESTRUCTION_NETWORK_DESTROY: return 10;
    case DESTRUCTION_MODE: return 8;
    case DESTRUCTION_SLICE: return 6;
    // Repairs rank 4 in the last substep, ahead of hits and broken links; in other substeps, or
    // with no hook, they rank -1, behind everything else.
    case DESTRUCTION_REPAIR: return g_hooks.last_substep && g_hooks.last_substep() ? 4 : -1;
    case DESTRUCTION_LINK_BROKEN: return 0;
    default: return 1;
  }
}

int destruction_request_compare(const destruction_request& a, const destruction_request& b) {
  int out_a = a.flags & REQUEST_HANDLED_OUT, out_b = b.flags & REQUEST_HANDLED_OUT;
  // Either record being handled out decides the order before priorities are looked at. The
  // subtraction is negative when a holds the larger flag value, which puts a first.
  if (out_a || out_b) return out_b - out_a;
  return destruction_kind_priority(b.kind) - destruction_kind_priority(a.kind);
}

// Checks a request again when it is about to be handled, since its building may have gone or
// changed after queuing. A failure only sets REQUEST_INVALID; the record stays in the queue.
void destruction_request_validate(destruction_request& r) {
  if (r.flags & REQUEST_HANDLED_OUT) return;
  auto usable = [](object_handle h) {
    object* o = destruction_live_target(h);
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
      // A negative piece means none was named and passes; the target's own piece is checked
      // further down by the same rule.
      ok = (target = usable(r.target)) != nullptr && b && (r.piece_b < 0 || destruction_piece_in(b, r.piece_b));
      break;
    }
    // Repairs accept an invulnerable building, which the damaging kinds refuse.
    case DESTRUCTION_REPAIR: ok = destruction_live_target(r.target) != nullptr; break;
    case DESTRUCTION_NETWORK_DESTROY:
    case DESTRUCTION_SHARDIFY:
    // These kinds pass without their target being looked up, so target stays null and must not be
    // used below.
    case DESTRUCTION_MODE: break;
    default: ok = false;
  }
  if (ok && r.kind == DESTRUCTION_DIRECT_HIT) {
    for (int i = 0; i < r.entry_count && ok; ++i) ok = destruction_piece_in(target, r.entries.hits[i].piece);
  } else if (ok && r.kind == DESTRUCTION_SUB_PIECES) {
    for (int i = 0; i < r.entry_count && ok; ++i) ok = destruction_piece_in(target, r.entries.pieces[i]);
  } else if (ok && (r.kind == DESTRUCTION_COLLISION || r.kind == DESTRUCTION_COLLISION_PAIR) && r.piece >= 0) {
    ok = destruction_piece_in(target, r.piece);
  } else if (ok && r.kind == DESTRUCTION_LINK_BROKEN) {
    bool pieces = (r.flags & REQUEST_PIECE_ENTRIES) != 0;
    for (int i = 0; i < r.entry_count && ok; ++i) {
      ok = pieces ? destruction_piece_in(target, r.entries.links[i]) : destruction_link_in(target, r.entries.links[i]);
    }
  }
  if (!ok) r.flags |= REQUEST_INVALID;
}

void destruction_queue_sort() {
  // Records of equal priority may end in any order, because qsort is not stable. The function
  // takes no lock, so no other thread may add meanwhile.
  std::qsort(g_queue.records, static_cast<size_t>(g_queue.count), sizeof(destruction_request),
             [](const void* a, const void* b) {
               return destruction_request_compare(*static_cast<const destruction_request*>(a),
                                                  *static_cast<const destruction_request*>(b));
             });
}

void destruction_queue_reset() {
  {
    // The lock covers just the two counts and is released before the hooks run, so they are not
    // called with it held by this function. Old records need no clearing, as a claim resets each
    // one.
    critical_section_guard guard(destruction_queue_lock());
    g_queue.count = 0;
    g_queue.pass_count = 0;
  }
  g_stamps = destruction_stamps{};
  // On in single player, off at the start of a networked match.
  g_keep_fragments = !multi_match_active();
  destruction_history_reset();
  if (g_hooks.rubble_release_all) g_hooks.rubble_release_all();
  if (g_hooks.stress_reset) g_hooks.stress_reset();
  if (g_hooks.level_reset) g_hooks.level_reset();
}

destruction_stamps& destruction_stamps_get() { return g_stamps; }
bool destruction_keep_fragments() { return g_keep_fragments; }
void destruction_set_keep_fragments(bool keep) { g_keep_fragments = keep; }

int destruction_queue_count() { return g_queue.count; }

destruction_request* destruction_queue_at(int index) {
  return index >= 0 && index < g_queue.count ? &g_queue.records[index] : nullptr;
}

bool destruction_queue_hooks_register() {
  // Unload: nothing queued survives the level.
  return gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_END, "destruction queue", [](int) {
    destruction_queue_reset();
    return true;
  });
}
