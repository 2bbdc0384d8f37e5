/*
 * Reads, checks, searches and writes zone images, which are laid out as header, optional handle
 * index, handle list and record stream. zone_stream_read goes over the whole image once and gives
 * out a view that points into the caller's bytes; walks and lookups then work from that view.
 * parse_record is the one record decoder, shared by that first check, the walks, the index check
 * and the index building. Record offsets count from the start of the record stream, and each
 * record starts on a 4-byte boundary. The writing half produces the same layout, either as a whole
 * image or as a header and records written separately.
 */
#include "world/zone_stream.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/message.h"
#include "base/text.h"
#include "world/prop_keys.h"

// zone_record_write copies its fields out with plain memcpy and parse_record copies the box floats
// in the same way, so the host's byte order has to be the image's.
static_assert(std::endian::native == std::endian::little, "images are read and written as little-endian");

namespace {

// Offsets inside the index image.
constexpr uint32_t INDEX_FREE_HEAD = 4;
constexpr uint32_t INDEX_HEADS = 6;
// Heads and links are 2-byte slot numbers, with as many buckets as slots; keys and values are 4
// bytes each, in two parallel arrays indexed by slot.
constexpr uint32_t INDEX_LINKS = INDEX_HEADS + 2 * ZONE_INDEX_SLOTS;
constexpr uint32_t INDEX_KEYS = static_cast<uint32_t>(zone_handle_index::KEYS_OFFSET);
constexpr uint32_t INDEX_VALUES = INDEX_KEYS + 4 * ZONE_INDEX_SLOTS;

// Rounds up to a multiple of 4: 57 gives 60, and 60 stays 60.
uint32_t align4(uint32_t value) { return (value + 3) & ~3u; }

// Recognised by its address, not its text: parse_record must hand out this very array for
// zone_stream_read to add the property block's own reason.
const char BAD_PROPERTIES[] = "its property block is damaged";

// "zone file "<name>": <reason> at byte <offset>. Please resave zone"
bool refuse(zone_stream_view* view, const char* name, uint64_t offset, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Formats the reason first, sets the message, and clears the view last, so arguments taken from
// the view are still valid while they are used. The answer is false in every case, which lets
// callers write "return refuse(...)".
bool refuse(zone_stream_view* view, const char* name, uint64_t offset, const char* format, ...) {
  char reason[512];
  va_list args;
  va_start(args, format);
  vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  msg_set("zone file \"%s\": %s at byte %llu. Please resave zone", name ? name : "", reason,
          static_cast<unsigned long long>(offset));
  *view = zone_stream_view();
  return false;
}

const uint8_t* records_of(const zone_stream_view* view) { return view->data + view->records_at; }

// Reads the record at `offset` of the record stream (`limit` bytes of stream usable); *reason
// tells what is wrong when it answers false. The record's size comes back in *record_size.
bool parse_record(const uint8_t* stream, uint32_t limit, uint32_t offset, zone_object_record* out,
                  uint32_t* record_size, const char** reason) {
  // The order matters: offset > limit is ruled out before limit - offset is computed, which would
  // wrap otherwise. An offset equal to limit leaves 0 bytes and is refused as cut off.
  if (offset % 4 || offset > limit || limit - offset < ZONE_RECORD_PROPERTIES_AT) {
    *reason = "a record header is cut off";
    return false;
  }
  const uint8_t* p = stream + offset;
  uint32_t size = load_le16(p + 34);
  uint32_t property_count = load_le16(p + 52);
  uint32_t property_bytes = load_le16(p + 54);
  if (size == 0) {
    *reason = "a record has size 0";
    return false;
  }
  // Size may be larger than header plus properties, but not smaller. Both lengths are 16-bit
  // values held in 32 bits, so the sum cannot wrap.
  if (size < ZONE_RECORD_PROPERTIES_AT + property_bytes) {
    *reason = "a record is smaller than its header and properties";
    return false;
  }
  if (size > limit - offset) {
    *reason = "a record runs past the end of the stream";
    return false;
  }
  out->class_id = load_le32(p);
  out->handle = load_le32(p + 4);
  float box[6];
  memcpy(box, p + 8, sizeof box);
  out->box = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
  out->flags = load_le16(p + 32);
  out->parent = load_le32(p + 36);
  out->next_sibling = load_le32(p + 40);
  out->first_child = load_le32(p + 44);
  // By now the other fields of *out are already filled, so after a false answer its contents must
  // not be used; *record_size is set only on success.
  if (!prop_block_view(&out->properties, p + ZONE_RECORD_PROPERTIES_AT, property_bytes, property_count)) {
    *reason = BAD_PROPERTIES;
    return false;
  }
  *record_size = size;
  return true;
}

// Checks the index image at `at` against the record stream; false with a reason.
bool check_index(zone_stream_view* view, const char* name, uint32_t at) {
  std::unique_ptr<zone_handle_index> table(new (std::nothrow) zone_handle_index);
  if (!table) return refuse(view, name, at, "no memory to check the handle index");
  byte_reader in(view->data + at, ZONE_INDEX_SIZE);
  if (!table->read_image(in, "handle index")) {
    // The reason names the fault (a link out of range, a loop or a slot left out of every chain).
    char reason[256];
    // Copied to a local buffer so that building the next message does not depend on the shared
    // thread text.
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    return refuse(view, name, at, "%s", reason);
  }
  const uint8_t* values = view->data + at + INDEX_VALUES;
  // Each entry's value must be the offset of a readable record that carries the entry's key as its
  // handle. The check runs from index to records only, because records with a repeated handle have
  // no entry of their own (see zone_index_write).
  for (uint32_t slot = table->first(); slot != zone_handle_index::NONE; slot = table->next(slot)) {
    uint32_t value = load_le32(values + 4 * slot);
    uint32_t key = table->key(slot);
    zone_object_record record;
    uint32_t size;
    const char* reason;
    if (!parse_record(records_of(view), view->records_end - view->records_at, value, &record, &size, &reason))
      return refuse(view, name, at + INDEX_VALUES + 4 * slot, "index entry %u points outside the records (%s)", slot,
                    reason);
    if (record.handle != key)
      return refuse(view, name, at + INDEX_VALUES + 4 * slot, "index entry %u names handle 0x%08x, its record 0x%08x",
                    slot, key, record.handle);
  }
  return true;
}

}  // namespace

// The view keeps the data pointer without copying, so the bytes must outlive it. Everything is
// built in a local view and assigned to *out at the very end; after any failure *out is an empty
// view.
bool zone_stream_read(zone_stream_view* out, const void* data, size_t size, const char* name) {
  *out = zone_stream_view();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < ZONE_HEADER_SIZE) return refuse(out, name, 0, "shorter than its 24-byte header");
  // Sizes and offsets are kept in 32 bits from here on, so this test has to come before the casts
  // below.
  if (size > UINT32_MAX) return refuse(out, name, 0, "larger than 4 GB");
  if (load_le32(bytes) != ZONE_STREAM_MAGIC) return refuse(out, name, 0, "not a zone file");
  uint32_t version = load_le32(bytes + 4);
  if (version != ZONE_STREAM_VERSION)
    return refuse(out, name, 4, "version %u, this build reads version %u", version, ZONE_STREAM_VERSION);
  zone_stream_view view;
  str_ncopy(view.name, name ? name : "", sizeof view.name);
  view.data = bytes;
  view.size = static_cast<uint32_t>(size);
  view.record_count = load_le32(bytes + 8);
  view.handle_count = load_le32(bytes + 12);
  view.zone_hash = load_le32(bytes + 16);
  view.flags = load_le32(bytes + 20);
  view.has_index = zone_flags_have_index(view.flags);
  uint64_t at = ZONE_HEADER_SIZE;
  if (view.has_index) {
    if (size - at < ZONE_INDEX_SIZE) return refuse(out, name, at, "the handle index is cut off");
    at += ZONE_INDEX_SIZE;
  }
  view.handles_at = static_cast<uint32_t>(at);
  // Multiplied in 64 bits: a count of 0x40000000 times 4 would be 0 in 32 bits and pass.
  if (uint64_t{view.handle_count} * 4 > size - at)
    return refuse(out, name, 12, "the handle list of %u entries runs past the end", view.handle_count);
  at += uint64_t{view.handle_count} * 4;
  view.records_at = static_cast<uint32_t>(at);
  const uint32_t limit = view.size - view.records_at;
  // Each record takes at least its fixed header, so an impossible count is refused before the walk
  // starts.
  if (uint64_t{view.record_count} * ZONE_RECORD_PROPERTIES_AT > limit)
    return refuse(out, name, 8, "%u records cannot fit in the %u bytes left", view.record_count, limit);

  uint32_t offset = 0;
  for (uint32_t i = 0; i < view.record_count; ++i) {
    zone_object_record record;
    uint32_t record_size;
    const char* reason;
    if (!parse_record(records_of(&view), limit, offset, &record, &record_size, &reason)) {
      char detail[256];
      if (reason == BAD_PROPERTIES)  // keep the property block's own reason as well
        str_snprintf(detail, sizeof detail, "%s (%s)", reason, thread_scratch_text());
      else
        str_ncopy(detail, reason, sizeof detail);
      return refuse(out, name, uint64_t{view.records_at} + offset, "record %u of %u: %s", i, view.record_count, detail);
    }
    // Ends at the last record's own size, without its padding or any bytes after it; later reads
    // use this as their limit.
    view.records_end = view.records_at + offset + record_size;
    uint32_t next = align4(offset + record_size);
    // The last record may lack its padding. With one record of 57 bytes in a 57-byte stream, next
    // is 60 and offset is held at 57; if another record were still expected, parse_record would
    // refuse that offset.
    offset = next < limit ? next : limit;
  }
  if (view.record_count == 0) view.records_end = view.records_at;
  // Runs after the record walk because check_index needs records_end to bound the offsets it
  // follows.
  if (view.has_index && !check_index(&view, name, ZONE_HEADER_SIZE)) {
    *out = zone_stream_view();
    return false;
  }
  *out = view;
  return true;
}

object_handle zone_stream_handle(const zone_stream_view* view, uint32_t i) {
  if (i >= view->handle_count) return OBJECT_HANDLE_NONE;
  return load_le32(view->data + view->handles_at + 4 * i);
}

// Start with offset and index both 0; they advance only on success. False means either the end or
// a damaged record: at the end index equals record_count, and only damage sets a message.
bool zone_stream_next(const zone_stream_view* view, uint32_t* offset, uint32_t* index, zone_object_record* record) {
  if (*index >= view->record_count) return false;
  uint32_t size;
  const char* reason;
  if (!parse_record(records_of(view), view->records_end - view->records_at, *offset, record, &size, &reason)) {
    msg_set("zone file \"%s\": %s. Please resave zone", view->name, reason);
    return false;
  }
  *offset = align4(*offset + size);
  // After the last record offset can lie past records_end because of the rounding; the index test
  // at the top stops the walk before it is used.
  ++*index;
  return true;
}

// Takes an offset within the record stream, as zone_stream_index_find returns it. Bounds and
// alignment are checked, but not that a record begins there.
bool zone_stream_record_at(const zone_stream_view* view, uint32_t offset, zone_object_record* record) {
  uint32_t size;
  const char* reason;
  if (parse_record(records_of(view), view->records_end - view->records_at, offset, record, &size, &reason)) return true;
  msg_set("zone file \"%s\": %s at record offset %u. Please resave zone", view->name, reason, offset);
  return false;
}

bool zone_record_values_finite(const zone_stream_view* view, const zone_object_record* record) {
  const float box[6] = {record->box.min.x, record->box.min.y, record->box.min.z,
                        record->box.max.x, record->box.max.y, record->box.max.z};
  for (float value : box) {
    if (std::isfinite(value)) continue;
    msg_set("zone file \"%s\": object 0x%08x: its box holds a number that is not finite", view->name, record->handle);
    return false;
  }
  // The placement is read as object creation reads it: "just_pos" when it is a 12-byte value, else
  // a 48-byte "op"; the property readers refuse what is not finite.
  const prop_block* block = &record->properties;
  float raw[12];
  vector3 position;
  matrix33 orientation;
  bool placed = true;
  // The raw reads only find out which placement is present; the typed readers then judge it.
  // "just_pos" wins over "op", and a record with neither passes.
  if (prop_block_get_value(pk_just_pos.hash, block, raw, 3 * sizeof(float)))
    placed = prop_block_get_vector(pk_just_pos, &position, block);
  else if (prop_block_get_value(pk_op.hash, block, raw, sizeof raw))
    placed = prop_block_get_transform(pk_op, block, &position, &orientation);
  if (placed) return true;
  char reason[256];
  str_ncopy(reason, thread_scratch_text(), sizeof reason);
  msg_set("zone file \"%s\": object 0x%08x: %s", view->name, record->handle, reason);
  return false;
}

// Returns the record's offset, or -1 when there is no index or no such handle. The 64-bit result
// keeps every 32-bit offset, 0 included, apart from -1.
int64_t zone_stream_index_find(const zone_stream_view* view, object_handle handle) {
  if (!view->has_index) return -1;
  const uint8_t* index = view->data + ZONE_HEADER_SIZE;
  uint32_t slot = load_le16(index + INDEX_HEADS + 2 * uint_hash(handle, ZONE_INDEX_SLOTS));
  // The chains were checked when the view was made; the step limit keeps the walk finite anyway.
  for (uint32_t steps = 0; slot < ZONE_INDEX_SLOTS && steps < ZONE_INDEX_SLOTS; ++steps) {
    // Any link that is not a valid slot number ends the chain.
    if (load_le32(index + INDEX_KEYS + 4 * slot) == handle) return load_le32(index + INDEX_VALUES + 4 * slot);
    slot = load_le16(index + INDEX_LINKS + 2 * slot);
  }
  return -1;
}

zone_index_stats zone_stream_index_stats(const zone_stream_view* view) {
  zone_index_stats stats;
  if (!view->has_index) return stats;
  const uint8_t* index = view->data + ZONE_HEADER_SIZE;
  stats.free_head = load_le16(index + INDEX_FREE_HEAD);
  for (uint32_t bucket = 0; bucket < ZONE_INDEX_SLOTS; ++bucket) {
    uint32_t slot = load_le16(index + INDEX_HEADS + 2 * bucket);
    uint32_t length = 0;
    // Counts the chain's links, with the table size as upper bound. Chains of 3, 0 and 1 entries
    // give 2 buckets used, 4 entries and a longest chain of 3.
    for (; slot < ZONE_INDEX_SLOTS && length < ZONE_INDEX_SLOTS; ++length)
      slot = load_le16(index + INDEX_LINKS + 2 * slot);
    if (length) ++stats.buckets_used;
    stats.entries += length;
    if (length > stats.longest_chain) stats.longest_chain = length;
  }
  return stats;
}

// ---- writing ----

bool zone_header_write(data_sink& sink, uint32_t record_count, uint32_t handle_count, uint32_t zone_hash,
                       uint32_t flags) {
  // The field order is fixed by the offsets zone_stream_read uses. zone_state_collect writes zero
  // counts here, and zone_state_compress later seeks to byte 8 to overwrite both.
  byte_writer out(sink);
  out.u32(ZONE_STREAM_MAGIC);
  out.u32(ZONE_STREAM_VERSION);
  out.u32(record_count);
  out.u32(handle_count);
  out.u32(zone_hash);
  out.u32(flags);
  return out.ok;
}

bool zone_record_write(data_sink& sink, const zone_object_record& record) {
  const prop_block& props = record.properties;
  // The size field has 16 bits and leaves out the padding, so readers must round up to find the
  // next record.
  uint32_t size = ZONE_RECORD_PROPERTIES_AT + props.used;
  if (size > 0xffff) {
    msg_set("zone record 0x%08x: %u bytes of properties do not fit in a record", record.handle, props.used);
    return false;
  }
  // The header goes out in one write: record streams are written a record at a time.
  uint8_t header[ZONE_RECORD_PROPERTIES_AT];
  const float box[6] = {record.box.min.x, record.box.min.y, record.box.min.z,
                        record.box.max.x, record.box.max.y, record.box.max.z};
  const uint16_t size16 = static_cast<uint16_t>(size);
  const uint32_t reserved = 0;
  memcpy(header, &record.class_id, 4);
  memcpy(header + 4, &record.handle, 4);
  memcpy(header + 8, box, sizeof box);
  memcpy(header + 32, &record.flags, 2);
  memcpy(header + 34, &size16, 2);
  memcpy(header + 36, &record.parent, 4);
  memcpy(header + 40, &record.next_sibling, 4);
  memcpy(header + 44, &record.first_child, 4);
  // Bytes 48 to 51 are written as zero and parse_record does not read them.
  memcpy(header + 48, &reserved, 4);
  memcpy(header + 52, &props.count, 2);
  memcpy(header + 54, &props.used, 2);
  byte_writer out(sink);
  out.bytes(header, sizeof header);
  out.bytes(props.data, props.used);
  // Pads so the next record starts aligned: a 57-byte record is followed by 3 zeros while its size
  // field still says 57.
  out.zeros(align4(size) - size);
  if (!out.ok) msg_set("zone record 0x%08x: write failed", record.handle);
  return out.ok;
}

bool zone_index_write(data_sink& sink, const uint8_t* records, uint32_t size, uint32_t count) {
  std::unique_ptr<zone_handle_index> table(new (std::nothrow) zone_handle_index);
  if (!table) {
    msg_set("zone index: no memory for the table");
    return false;
  }
  uint32_t offset = 0;
  for (uint32_t i = 0; i < count; ++i) {
    zone_object_record record;
    uint32_t record_size;
    const char* reason;
    if (!parse_record(records, size, offset, &record, &record_size, &reason)) {
      msg_set("zone index: record %u: %s", i, reason);
      return false;
    }
    // The first record of a repeated handle gets the entry; later ones are skipped and take no
    // slot. Testing contains first means a failed insert can be reported as a full table.
    if (!table->contains(record.handle) && table->insert(record.handle, offset) == zone_handle_index::NONE) {
      msg_set("zone index: more than %u handles", ZONE_INDEX_SLOTS);
      return false;
    }
    offset = align4(offset + record_size);
  }
  return table->write(sink);
}

// Serialises into a temporary sink first, so a refused record leaves the image's bytes and count
// as they were.
bool zone_image_add(zone_image* image, const zone_object_record& record) {
  memory_sink sink;
  if (!zone_record_write(sink, record)) return false;
  image->records.insert(image->records.end(), sink.bytes().begin(), sink.bytes().end());
  ++image->record_count;
  return true;
}

// The index goes out before the handles and records, although it is computed from the records. On
// failure the sink may already hold the header or more, so the caller must discard that output.
bool zone_image_write(const zone_image& image, uint32_t flags, uint32_t zone_hash, data_sink& sink) {
  if (image.records.size() > UINT32_MAX) {
    msg_set("zone image: too large");
    return false;
  }
  if (!zone_header_write(sink, image.record_count, static_cast<uint32_t>(image.handles.size()), zone_hash, flags))
    return false;
  if (zone_flags_have_index(flags) &&
      !zone_index_write(sink, image.records.data(), static_cast<uint32_t>(image.records.size()), image.record_count))
    return false;
  byte_writer out(sink);
  for (object_handle handle : image.handles) out.u32(handle);
  out.bytes(image.records.data(), image.records.size());
  if (!out.ok) msg_set("zone image: write failed");
  return out.ok;
}
