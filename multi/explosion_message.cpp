/*
 * Turns an explosion into a fixed 16-byte message and back. On the host, explosion_send fills a
 * message, encodes it and leaves it in a bounded outbox; explosion_receive decodes one, resolves
 * its ids and handles, and passes the result to explosion_create. The stream carries no field
 * tags, so encode and decode must walk the same fields in the same order with the same widths.
 * Each check on the receiving side returns before explosion_create is reached.
 */
#include "multi/explosion_message.h"

#include <cmath>
#include <cstring>

#include "app/match_state.h"
#include "base/message.h"
#include "destruction/explosion_requests.h"
#include "multi/bit_stream.h"
#include "weapons/weapon_table.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/object.h"

namespace {

// Slots 0 to count - 1 hold messages, oldest first; bytes beyond that are leftovers.
struct outbox {
  uint8_t messages[EXPLOSION_OUTBOX_MAX][EXPLOSION_MESSAGE_SIZE];
  int count = 0;
};
outbox g_outbox;

// MINIMAL: the multiplayer networking subsystem: object replication; no object has a network
// handle, so a message names none, and a received handle other than "none" never resolves (it is
// refused as stale).
uint16_t network_handle_of(const object*) { return NETWORK_HANDLE_NONE; }
// True means the handle is acceptable, not that an object was found: "none" succeeds with a null
// object.
bool resolve_network_handle(uint16_t handle, object** out) {
  *out = nullptr;
  return handle == NETWORK_HANDLE_NONE;
}
// A weapon travels as its row's one-byte unique id; 255 is none.
uint8_t weapon_id_of(int32_t weapon) {
  // A missing row, or an id that does not fit below the "none" value, travels as none, so the cast
  // cannot cut an id down to another weapon's.
  const weapon_info* row = weapon_info_get(weapon);
  return row && row->unique_id >= 0 && row->unique_id < WEAPON_ID_NONE ? static_cast<uint8_t>(row->unique_id)
                                                                       : WEAPON_ID_NONE;
}
// The weapon is -1 both for "none" and for an unknown id; only the return value tells them apart.
bool weapon_from_id(uint8_t id, int32_t* weapon) {
  *weapon = -1;
  if (id == WEAPON_ID_NONE) return true;
  const weapon_info* row = weapon_info_find_by_id(id);
  if (!row) return false;
  *weapon = weapon_info_index(row);
  return true;
}

bool finite(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

int explosion_message_encode(const explosion_message& m, uint8_t* out, int capacity) {
  if (capacity < EXPLOSION_MESSAGE_SIZE) return 0;
  std::memset(out, 0, EXPLOSION_MESSAGE_SIZE);
  bit_stream s;
  bit_stream_init(&s, out, EXPLOSION_MESSAGE_SIZE);
  // The widths add up to 8 + 8 + 16 + 16 + 3 x 8 + 3 x 16 + 8 = 128 bits, exactly the 16 bytes.
  // Widening a field without raising EXPLOSION_MESSAGE_SIZE runs past the end, and the encode
  // returns 0.
  bit_stream_write(&s, EXPLOSION_MESSAGE_ID, 8);
  bit_stream_write(&s, m.row_id, 8);
  bit_stream_write(&s, m.source, 16);
  bit_stream_write(&s, m.owner, 16);
  bit_stream_write_vector(&s, m.angles, EXPLOSION_MESSAGE_ANGLE_RANGE, EXPLOSION_MESSAGE_ANGLE_BITS);
  // The span of 1024 over 16 bits gives steps of about 0.016 per component.
  bit_stream_write_vector(&s, m.position, EXPLOSION_MESSAGE_POSITION_RANGE, EXPLOSION_MESSAGE_POSITION_BITS);
  bit_stream_write(&s, m.weapon_id, 8);
  return s.overrun ? 0 : EXPLOSION_MESSAGE_SIZE;
}

bool explosion_message_decode(const uint8_t* data, int size, explosion_message* out) {
  if (!data || size != EXPLOSION_MESSAGE_SIZE) {
    msg_set("explosion message: %d bytes, not %d", size, EXPLOSION_MESSAGE_SIZE);
    return false;
  }
  bit_stream s;
  // The cast is needed because the stream holds a writable pointer; decoding only reads through
  // it.
  bit_stream_init(&s, const_cast<uint8_t*>(data), size);
  // Compared before the output is touched, so a message of another kind leaves it unchanged.
  if (bit_stream_read(&s, 8) != EXPLOSION_MESSAGE_ID) {
    msg_set("explosion message: not message %d", EXPLOSION_MESSAGE_ID);
    return false;
  }
  out->row_id = static_cast<uint8_t>(bit_stream_read(&s, 8));
  out->source = static_cast<uint16_t>(bit_stream_read(&s, 16));
  out->owner = static_cast<uint16_t>(bit_stream_read(&s, 16));
  out->angles = bit_stream_read_vector(&s, EXPLOSION_MESSAGE_ANGLE_RANGE, EXPLOSION_MESSAGE_ANGLE_BITS);
  out->position = bit_stream_read_vector(&s, EXPLOSION_MESSAGE_POSITION_RANGE, EXPLOSION_MESSAGE_POSITION_BITS);
  out->weapon_id = static_cast<uint8_t>(bit_stream_read(&s, 8));
  return !s.overrun;
}

void explosion_send(const explosion_info* info, object* source, object* owner, const vector3& position,
                    const matrix33& orientation, int32_t weapon) {
  // A call on a client or outside a match does nothing.
  if (!info || !multi_match_active() || !multi_is_host()) return;
  // Tested before encoding, since clamping and quantising have no meaningful result for NaN.
  if (!finite(position)) {
    msg_set("explosion message: a position that is not a number is not sent");
    return;
  }
  explosion_message m;
  m.row_id = info->id;
  m.source = network_handle_of(source);
  m.owner = network_handle_of(owner);
  matrix33_to_euler(orientation, m.angles.x, m.angles.y, m.angles.z);
  m.position = position;
  m.weapon_id = weapon_id_of(weapon);
  // When full, the messages move down one slot over the oldest and the count drops to 31, which
  // frees the last slot. The ranges overlap, hence memmove.
  if (g_outbox.count >= EXPLOSION_OUTBOX_MAX) {
    std::memmove(g_outbox.messages[0], g_outbox.messages[1], sizeof g_outbox.messages[0] * (EXPLOSION_OUTBOX_MAX - 1));
    --g_outbox.count;
  }
  // The count rises only after a successful encode, so a failed one leaves no half-written message
  // visible.
  if (explosion_message_encode(m, g_outbox.messages[g_outbox.count], EXPLOSION_MESSAGE_SIZE)) ++g_outbox.count;
}

bool explosion_receive(const uint8_t* data, int size, bool from_host) {
  // The sender is checked before any byte of the message is read.
  if (!from_host) {
    msg_set("explosion message: the sender is not the host; ignored");
    return false;
  }
  explosion_message m;
  if (!explosion_message_decode(data, size, &m)) return false;
  // 255 is the message's default row id and means no row, so it is refused without a lookup.
  const explosion_info* info = m.row_id == 255 ? nullptr : world_effect_hooks_get().explosion_from_id(m.row_id);
  if (!info) {
    msg_set("explosion message: no explosion with id %u", m.row_id);
    return false;
  }
  object* source = nullptr;
  object* owner = nullptr;
  if (!resolve_network_handle(m.source, &source) || !resolve_network_handle(m.owner, &owner)) {
    msg_set("explosion message: a source or owner handle (%u, %u) that names no object", m.source, m.owner);
    return false;
  }
  int32_t weapon = -1;
  if (!weapon_from_id(m.weapon_id, &weapon)) {
    msg_set("explosion message: no weapon with id %u", m.weapon_id);
    return false;
  }
  if (!finite(m.angles) || !finite(m.position)) {
    msg_set("explosion message: a position or orientation that is not a number");
    return false;
  }
  matrix33 orientation;
  matrix33_from_euler(orientation, m.angles.x, m.angles.y, m.angles.z);
  // The flag passed as true is the force flag. From here the result is whatever explosion_create
  // returns.
  return explosion_create(info, source, owner, m.position, nullptr, weapon, true, orientation);
}

int explosion_outbox_count() { return g_outbox.count; }
const uint8_t* explosion_outbox_at(int index) {
  // Points into the outbox itself: a later send may shift the messages, and a clear lets the slot
  // be overwritten, so copy the bytes to keep them.
  return index >= 0 && index < g_outbox.count ? g_outbox.messages[index] : nullptr;
}
void explosion_outbox_clear() { g_outbox.count = 0; }
