// The kind adders. Each checks what it is given before claiming a record, because a replayed
// request carries values another machine chose; the record is claimed and filled under the
// queue's lock, so no other thread merges into a half-filled record.

#include <cmath>

#include "app/match_state.h"
#include "base/matrix.h"
#include "base/message.h"
#include "base/sync.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue.h"
#include "destruction/destruction_queue_internal.h"
#include "physics/queries.h"
#include "services/multiplayer_services.h"
#include "world/object.h"
#include "world/spatial_index.h"

namespace {

// Turns calls for damage, cuts, repairs and removals on buildings into records that wait in the
// shared queue until destruction_queue_process hands them to their handlers. An adder asks
// destruction_may_add first, then tests the target and the numbers, and takes the lock after that.
// Some kinds claim a fresh record for each call, while direct hits, sub-pieces, collisions, mode
// changes and broken links go through a helper that can return a waiting record to extend. Where a
// kind carries vectors, the raw ones are written first and destruction_request_finalise then
// derives the used ones from them.
constexpr float MAX_RADIUS = 1000.0f;
constexpr float MAX_BOX_HALF_EXTENT = 100.0f;
// These two must equal the constants of the same names in the active-mover queue, since both
// places pick out buildings by this type and subtype pair.
constexpr uint8_t TYPE_MOVER = 2;
constexpr uint8_t SUBTYPE_BUILDING = 1;

// Zero, negative, infinite and NaN radii all fail, and the upper limit itself passes: 1000 is
// accepted, 1000.5 is not.
bool radius_ok(float radius) { return std::isfinite(radius) && radius > 0.0f && radius <= MAX_RADIUS; }

// -1 (none) or a piece of the building.
bool optional_piece_in(object* building, int piece) { return piece == -1 || destruction_piece_in(building, piece); }

// Kinds 8 and 11 change the match for everybody: a replayed one must come from the host.
bool from_host(bool from_network, const char* what) {
  // A locally made request, or one outside a match, passes without asking the services who sent
  // it.
  if (!from_network || !multi_match_active()) return true;
  if (multiplayer_services_get().sender_is_host()) return true;
  msg_set("A %s came from a machine that is not the host", what);
  return false;
}

// Gives -1 when no hook is installed. Repairs demand exactly 0, so an unknown motion type is
// refused just like a moving building.
int building_motion_type(object* building) {
  const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  return hooks.motion_type ? hooks.motion_type(building) : -1;
}

}  // namespace

bool destruction_queue_add_explosion(object_handle target, object_handle cause, int info, float scale,
                                     const vector3& position, const vector3& direction, bool from_network) {
  if (!destruction_may_add(from_network) || !destruction_checked_target(target, position, direction)) return false;
  // Unlike radius_ok, this lets a scale of 0 through.
  if (!std::isfinite(scale) || scale < 0.0f || scale > MAX_RADIUS) {
    msg_set("Explosion request with a bad radius scale");
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  // A full queue has already been reported by destruction_queue_claim, so no second message is
  // needed here.
  if (!r) return false;
  r->kind = DESTRUCTION_EXPLOSION;
  r->target = target;
  r->cause = cause;
  // An info outside 0 to 254 becomes 255 instead of failing the request: 12 stays 12, while -1 and
  // 300 both become 255. Cuts treat the same field differently and reject what lies outside 0 to
  // 255.
  r->info = info >= 0 && info < 255 ? info : 255;
  r->scale = scale;
  r->raw_position = position;
  r->raw_direction = direction;
  destruction_request_finalise(r);
  return true;
}

// Checks the whole list before queueing anything, so one bad piece refuses the call with no hit
// added. The hits are then added one by one, each merged into a waiting record or started in a new
// one.
bool destruction_queue_add_direct_hit(object_handle target, object_handle cause, int count,
                                      const direct_hit_entry* entries, const vector3& position,
                                      const vector3& direction, bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  object* building = destruction_checked_target(target, position, direction);
  if (!building) return false;
  if (count <= 0 || count > 7 || !entries) {
    msg_set("Direct hit request with %d hits", count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (!destruction_piece_in(building, entries[i].piece)) {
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
    // An empty entry list marks a record that was just claimed. The cause and the vectors come
    // from the hit that opens the record, and hits merged later leave them alone.
    if (r->entry_count == 0) {
      r->cause = cause;
      r->raw_position = position;
      r->raw_direction = direction;
      destruction_request_finalise(r);
    }
    // A piece already listed has its damage replaced, not summed. With pieces 4 and 9 in the
    // record, a hit on 9 stops at slot 1 and overwrites it; a hit on 12 runs to slot 2, which
    // equals the count, so the count grows to 3.
    int slot = 0;
    while (slot < r->entry_count && r->entries.hits[slot].piece != entries[i].piece) ++slot;
    if (slot == r->entry_count) ++r->entry_count;
    r->entries.hits[slot].piece = static_cast<int16_t>(entries[i].piece);
    r->entries.hits[slot].damage = destruction_damage_encode(entries[i].damage);
  }
  return true;
}

namespace {

// Finds the record that should take one more piece, or claims a new one. Null means there is
// nothing to write, either because the piece is already listed in the record found or because no
// record could be claimed. The caller appends the piece itself.
destruction_request* destruction_request_add_sub_pieces(object_handle target, int piece) {
  // The caller already holds this lock on the same thread, so it has to stay one that a thread may
  // enter again.
  critical_section_guard guard(destruction_queue_lock());
  destruction_queue_storage& q = destruction_queue_storage_get();
  // Searches from the newest record back and stops at pass_count. Records below that belong to the
  // pass now running, and a piece added to one of them could arrive after its handler ran. With 6
  // records and a pass_count of 4, only records 5 and 4 are looked at.
  for (int i = q.count - 1; i >= q.pass_count; --i) {
    destruction_request& c = q.records[i];
    if (c.kind != DESTRUCTION_SUB_PIECES || c.target != target || (c.flags & REQUEST_HANDLED_OUT)) continue;
    for (int e = 0; e < c.entry_count; ++e) {
      if (c.entries.pieces[e] == static_cast<uint16_t>(piece)) return nullptr;
    }
    // A record holds at most 15 pieces. When the newest match is full the search ends and a new
    // record is claimed; older records are not tried.
    if (c.entry_count < 15) return &c;
    break;
  }
  destruction_request* r = destruction_queue_claim();
  if (!r) return nullptr;
  r->kind = DESTRUCTION_SUB_PIECES;
  r->target = target;
  return r;
}

}  // namespace

bool destruction_queue_add_sub_pieces(object_handle target, const int32_t* pieces, int count, bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  object* building = destruction_checked_target(target, {}, {});
  if (!building) return false;
  if (count <= 0 || !pieces) {
    msg_set("Sub-piece request with %d pieces", count);
    return false;
  }
  // All pieces are tested before the first is queued, which also keeps the narrowing to 16 bits
  // below to indices that belong to the building.
  for (int i = 0; i < count; ++i) {
    if (!destruction_piece_in(building, pieces[i])) {
      msg_set("Sub-piece request for piece %d, not on building %u", pieces[i], target);
      return false;
    }
  }
  // Held across the loop so that the record returned by the helper cannot change before the piece
  // is written into it and counted.
  critical_section_guard guard(destruction_queue_lock());
  for (int i = 0; i < count; ++i) {
    destruction_request* r = destruction_request_add_sub_pieces(target, pieces[i]);
    if (!r) continue;
    r->entries.pieces[r->entry_count++] = static_cast<uint16_t>(pieces[i]);
  }
  return true;
}

// Handles one building or two, depending on target_b. With no second building, index 1 of the
// three arrays is never read, but the arrays themselves must still be given.
bool destruction_queue_add_collision(object_handle target, object_handle target_b, uint32_t damage,
                                     const vector3 positions[2], const vector3 directions[2], const int32_t pieces[2],
                                     bool strong, bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  if (!positions || !directions || !pieces) return false;
  object* building = destruction_checked_target(target, positions[0], directions[0]);
  if (!building) return false;
  bool pair = target_b != OBJECT_HANDLE_NONE;
  object* second = pair ? destruction_checked_target(target_b, positions[1], directions[1]) : nullptr;
  if (pair && !second) return false;
  // Here -1 is a valid piece and means that the collision names none.
  if (!optional_piece_in(building, pieces[0]) || (pair && !optional_piece_in(second, pieces[1]))) {
    msg_set("Collision request for pieces %d and %d, not on the buildings", pieces[0], pair ? pieces[1] : -1);
    return false;
  }
  int kind = pair ? DESTRUCTION_COLLISION_PAIR : DESTRUCTION_COLLISION;
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_request_add(kind, target, target_b, pieces[0], pair ? pieces[1] : -1, 0, nullptr,
                                                   REQUEST_KEY_EMPTY, positions[0], directions[0], 1);
  if (!r) return false;
  // The record may be one that already waits, so damage adds up: hits of 30 and 20 merged into one
  // record raise its damage by 50. The strong flag stays set once any of the merged collisions had
  // it.
  r->amount.damage += damage;
  if (strong) r->flags |= REQUEST_STRONG;
  // The latest collision's vectors replace the earlier ones, so the used vectors have to be
  // derived again on each merge.
  r->raw_position = positions[0];
  r->raw_direction = directions[0];
  if (pair) {
    r->raw_position_b = positions[1];
    r->raw_direction_b = directions[1];
  }
  destruction_request_finalise(r);
  return true;
}

bool destruction_queue_add_shatter(object_handle target, object_handle cause, int piece, uint32_t strength,
                                   const vector3& position, const vector3& direction, bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  object* building = destruction_checked_target(target, position, direction);
  if (!building) return false;
  if (!optional_piece_in(building, piece)) {
    msg_set("Shatter request for piece %d, not on building %u", piece, target);
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  r->kind = DESTRUCTION_SHATTER;
  r->target = target;
  r->piece = piece;
  r->amount.damage += strength;
  r->cause = cause;
  r->raw_position = position;
  r->raw_direction = direction;
  destruction_request_finalise(r);
  return true;
}

bool destruction_queue_add_cut(object_handle target, float radius, const vector3& position, object_handle cause,
                               int info, bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  object* building = destruction_checked_target(target, position, {});
  if (!building) return false;
  const destruction_queue_hooks& hooks = destruction_queue_hooks_get();
  // A negative count means that the building's shape or its base is absent, as the default hook
  // reports it, so there are no pieces to cut. A missing hook is refused in the same way.
  if (!hooks.piece_count || hooks.piece_count(building) < 0) {
    msg_set("uh... trying to cut a zvk_mover that isn't streamed in: %d", static_cast<int>(target));
    return false;
  }
  if (!radius_ok(radius) || info < 0 || info > 255) {
    msg_set("Cut request with radius %g and explosion info %d", double(radius), info);
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  r->kind = DESTRUCTION_CUT;
  r->target = target;
  r->amount.radius = radius;
  r->info = info;
  r->cause = cause;
  r->raw_position = position;
  destruction_request_finalise(r);
  return true;
}

// The position is in the building's own space when it comes from destruction_queue_repair_sphere,
// which converts it before calling.
bool destruction_queue_add_repair(object_handle target, const vector3& position, float radius, int rate,
                                  object_handle cause, bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  object* building = destruction_checked_target(target, position, {});
  if (!building) return false;
  if (!radius_ok(radius) || rate < 0 || rate > 255) {
    msg_set("Repair request with radius %g and rate %d", double(radius), rate);
    return false;
  }
  if (building_motion_type(building) != 0) {
    msg_set("Repair request for building %u, which is not fixed", target);
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  r->kind = DESTRUCTION_REPAIR;
  r->target = target;
  r->info = rate;
  r->amount.radius = radius;
  r->cause = cause;
  r->raw_position = position;
  destruction_request_finalise(r);
  return true;
}

// In a networked match, cut_rest makes extra room for a run of these records directly behind the
// handled ones, so the usual queue limit does not drop them.
bool destruction_queue_add_network_destroy(object_handle target, object_handle cause, bool from_network) {
  if (!destruction_may_add(from_network) || !from_host(from_network, "building removal")) return false;
  if (!destruction_checked_target(target, {}, {})) return false;
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  r->kind = DESTRUCTION_NETWORK_DESTROY;
  r->target = target;
  r->cause = cause;
  destruction_request_finalise(r);
  return true;
}

bool destruction_queue_add_vehicle_box(object_handle target, object_handle cause, uint32_t damage,
                                       const vector3& position, const vector3& direction, const vector3& half_extents,
                                       bool from_network) {
  if (!destruction_may_add(from_network) || !destruction_checked_target(target, position, direction)) return false;
  bool extents_ok = destruction_finite(half_extents);
  // Each half extent must be above 0 and at most 100. A box of 2, 1, 0 fails on its last side, and
  // the flag stays false once any side has failed.
  for (float e : {half_extents.x, half_extents.y, half_extents.z}) {
    extents_ok = extents_ok && e > 0.0f && e <= MAX_BOX_HALF_EXTENT;
  }
  if (!extents_ok) {
    msg_set("Vehicle box request with bad half extents");
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  r->kind = DESTRUCTION_VEHICLE_BOX;
  r->target = target;
  r->cause = cause;
  r->amount.damage += damage;
  r->raw_position = position;
  r->raw_direction = direction;
  // The second position holds the box's half extents in this kind, not a place in the world.
  r->raw_position_b = half_extents;
  destruction_request_finalise(r);
  return true;
}

bool destruction_queue_add_shardify(bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  // This kind carries no target and no vectors, so there is nothing to finalise. The pass reports
  // a record of the same kind as its empty marker.
  r->kind = DESTRUCTION_SHARDIFY;
  return true;
}

bool destruction_queue_add_destruction_mode(const int32_t* handles, int count, bool from_network) {
  if (!destruction_may_add(from_network) || !from_host(from_network, "destruction mode change")) return false;
  if (count <= 0 || count > 8 || !handles) {
    msg_set("Destruction mode request with %d buildings", count);
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  // Room is requested for the whole list, since all the handles are written to the one record
  // returned. The pass turns on keeping fragments when it reaches a record of this kind.
  destruction_request* r = destruction_request_add(DESTRUCTION_MODE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, -1, -1, 0,
                                                   nullptr, REQUEST_KEY_EMPTY, {}, {}, count);
  if (!r) return false;
  for (int i = 0; i < count; ++i) r->entries.handles[r->entry_count++] = handles[i];
  return true;
}

bool destruction_queue_add_link_broken(object_handle target, const int32_t* indices, int count, uint8_t flags,
                                       bool from_network) {
  if (!destruction_may_add(from_network)) return false;
  object* building = destruction_checked_target(target, {}, {});
  if (!building) return false;
  if (count <= 0 || count > 7 || !indices) {
    msg_set("Link request with %d entries", count);
    return false;
  }
  // One flag decides whether the indices are pieces or links, and so which range they are checked
  // against.
  bool pieces = (flags & REQUEST_PIECE_ENTRIES) != 0;
  for (int i = 0; i < count; ++i) {
    if (!(pieces ? destruction_piece_in(building, indices[i]) : destruction_link_in(building, indices[i]))) {
      msg_set("Link request for %s %d, not on building %u", pieces ? "piece" : "link", indices[i], target);
      return false;
    }
  }
  // Other bits are dropped so that a request cannot arrive with the queue's own state set; with
  // REQUEST_HANDLED_OUT, for instance, the pass would skip it.
  flags &= REQUEST_PIECE_ENTRIES;
  // Zero outside a match and on a client; otherwise the services supply the building's handle. It
  // is fetched once, before the lock, and written to each record used.
  uint16_t net_handle = multi_match_active() && !destruction_is_network_client()
                            ? multiplayer_services_get().destruction_network_handle(building)
                            : 0;
  critical_section_guard guard(destruction_queue_lock());
  // One index at a time: a merged record that fills up continues in a new one.
  for (int i = 0; i < count; ++i) {
    destruction_request* r = destruction_request_add(DESTRUCTION_LINK_BROKEN, target, OBJECT_HANDLE_NONE, -1, -1, flags,
                                                     nullptr, REQUEST_KEY_EMPTY, {}, {}, 1);
    if (!r) return false;
    r->entries.links[r->entry_count++] = indices[i];
    r->net_handle = net_handle;
  }
  return true;
}

bool destruction_queue_add_slice(object_handle target, const vector3& position, int axis, float angle_1, float angle_2,
                                 bool from_network) {
  if (!destruction_may_add(from_network) || !destruction_checked_target(target, position, {})) return false;
  if (axis < 0 || axis > 2 || !std::isfinite(angle_1) || !std::isfinite(angle_2)) {
    msg_set("Slice request with axis %d and angles %g, %g", axis, double(angle_1), double(angle_2));
    return false;
  }
  critical_section_guard guard(destruction_queue_lock());
  destruction_request* r = destruction_queue_claim();
  if (!r) return false;
  r->kind = DESTRUCTION_SLICE;
  r->target = target;
  r->raw_position = position;
  // The two angles travel in x and y of the second position, which a slice does not otherwise
  // need; z is unused and set to 0.
  r->raw_position_b = {angle_1, angle_2, 0.0f};
  r->entries.axis = axis;
  destruction_request_finalise(r);
  return true;
}

// Queues one repair for each fixed building the sphere query finds and returns how many were
// accepted. Off the authority, or with a bad centre or radius, it returns 0 and queues nothing.
int destruction_queue_repair_sphere(const vector3& position, float radius, int rate, object_handle cause) {
  if (!destruction_is_authority() || !destruction_finite(position) || !radius_ok(radius)) return 0;
  object_handle found[REPAIR_SPHERE_CAPACITY];
  int count = object_query_sphere(position, radius, SPATIAL_DYNAMIC, TYPE_MOVER, SUBTYPE_BUILDING, found,
                                  REPAIR_SPHERE_CAPACITY, nullptr, nullptr);
  int queued = 0;
  for (int i = 0; i < count; ++i) {
    object* building = destruction_live_target(found[i]);
    // Moving buildings are common in a query like this, so they are skipped here before the adder
    // would print a message for each.
    if (!building || building_motion_type(building) != 0) continue;
    // A fresh copy for each building, because the conversion works in place and the next building
    // needs the world position again. For an unrotated building at (100, 0, 0), a centre of (103,
    // 0, 0) becomes (3, 0, 0).
    vector3 local = position;
    vector3_to_local(local, building->position, building->orientation);
    if (destruction_queue_add_repair(found[i], local, radius, rate, cause, false)) ++queued;
  }
  return queued;
}
