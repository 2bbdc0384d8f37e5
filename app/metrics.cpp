/*
 * Packs an event and its values into a little-endian, checksummed record in one slot of a fixed
 * pool, then writes finished slots to a log file, a UDP socket or both. A slot goes from free to
 * open in log_record_event, to finished in log_close_record and back to free in metrics_flush.
 * Flushing frees a slot even when no output is open or a write fails, so that record is dropped.
 * The run id is copied in as a record is built, so metrics_start must come before a run's first
 * event.
 */
#include "app/metrics.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "platform/net.h"

int metrics_mode = METRICS_OFF;
uint8_t metrics_event_enabled[METRICS_EVENT_COUNT] = {};
metrics_run_state metrics_run_state_current;

namespace {

enum record_state { RECORD_FREE = 0, RECORD_OPEN = 1, RECORD_FINISHED = 2 };

struct metrics_record {
  int state = RECORD_FREE;
  uint32_t sequence = 0;  // finished records are written in the order they were closed
  size_t size = 0;
  uint8_t bytes[METRICS_RECORD_SIZE];
};

struct metrics_outputs {
  cfile* log = nullptr;
  int socket = -1;
  uint32_t ip = 0;
  uint16_t port = 0;
  uint32_t next_sequence = 0;
  metrics_record records[METRICS_RECORD_COUNT];
};

metrics_outputs g_metrics;

struct locale_entry {
  const char* prefix;
  uint32_t id;
};

// Windows-style locale numbers for the languages the game ships.
constexpr locale_entry K_LOCALES[] = {
    {"en_GB", 2057}, {"en", 1033}, {"de", 1031}, {"fr", 1036}, {"es", 3082}, {"it", 1040}, {"ja", 1041},
    {"ko", 1042},    {"pl", 1045}, {"cs", 1029}, {"ru", 1049}, {"nl", 1043}, {"ar", 1025}, {"zh", 2052},
};

// Indexes the enable table unchecked, so the caller tests the event's range first.
bool event_recorded(int event) {
  if (metrics_mode == METRICS_ALL) return true;
  return metrics_mode == METRICS_ENABLED_ONLY && metrics_event_enabled[event] != 0;
}

bool values_valid(int count, const void* const* values, const uint8_t* widths, const uint8_t* flags) {
  if (count < 0 || count > METRICS_MAX_VALUES || (count > 0 && (!values || !widths || !flags))) return false;
  for (int i = 0; i < count; ++i) {
    uint8_t w = widths[i];
    // Other widths must be refused here: value_bits reads 4 bytes for any width but 1 and 2.
    if (!values[i] || (w != 1 && w != 2 && w != 4) || ((flags[i] & METRICS_VALUE_FLOAT) && w != 4)) return false;
  }
  return true;
}

// Has no bounds check. The largest record is 8 header bytes, 32 values of 2 + 4 bytes and a 4-byte
// CRC, 204 in all, which fits METRICS_RECORD_SIZE; redo this sum before raising
// METRICS_MAX_VALUES.
void put(metrics_record& r, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) r.bytes[r.size++] = static_cast<uint8_t>(value >> (8 * i));
}

// The value at `p` of `width` bytes, as its little-endian bit pattern.
uint32_t value_bits(const void* p, uint8_t width) {
  if (width == 1) return *static_cast<const uint8_t*>(p);
  uint16_t v16;
  uint32_t v32;
  if (width == 2) {
    // Copied bytewise because the caller's pointer need not be aligned for its width.
    memcpy(&v16, p, 2);
    return v16;
  }
  memcpy(&v32, p, 4);
  return v32;
}

void write_record(metrics_record& r) {
  if (g_metrics.log) {
    // The log needs a length before each record to find the next one, low byte first: 21 bytes
    // gives 15 00 in hex. A datagram holds exactly one record and goes without.
    uint8_t length[2] = {static_cast<uint8_t>(r.size), static_cast<uint8_t>(r.size >> 8)};
    if (cf_write(length, 2, g_metrics.log) != 2 || cf_write(r.bytes, r.size, g_metrics.log) != r.size)
      debug_printf("*** Warning: failed to write the metrics log ***\n");
  }
  if (g_metrics.socket >= 0 &&
      os_udp_send(g_metrics.socket, g_metrics.ip, g_metrics.port, r.bytes, static_cast<int>(r.size)) < 0)
    debug_printf("*** Warning: failed to send a metrics record ***\n");
}

}  // namespace

uint32_t metrics_locale_id(const char* locale) {
  if (!locale) return 1033;
  // The first matching prefix wins, so "en_GB" has to stand before "en"; the other way round,
  // "en_GB.UTF-8" would give 1033.
  for (const locale_entry& e : K_LOCALES) {
    if (strncasecmp(locale, e.prefix, strlen(e.prefix)) == 0) return e.id;
  }
  return 1033;
}

void metrics_start(uint32_t run_id, int64_t now_ms) {
  metrics_run_state_current = metrics_run_state{};
  metrics_run_state_current.run_id = run_id;
  metrics_run_state_current.run_start_ms = now_ms;
  metrics_run_state_current.locale_id = metrics_locale_id(getenv("LANG"));
}

bool metrics_open_log(const char* path) {
  // Finished records still in the pool are not flushed first; they go to the new log.
  if (g_metrics.log) cf_close(g_metrics.log);
  g_metrics.log = cf_open(path, "wb");
  if (!g_metrics.log) return false;
  if (!cf_write_int(static_cast<int32_t>(METRICS_LOG_MAGIC), g_metrics.log) ||
      !cf_write_u16(METRICS_LOG_VERSION, g_metrics.log) || !cf_write_u16(0, g_metrics.log)) {
    cf_close(g_metrics.log);
    g_metrics.log = nullptr;
    msg_set("Failed to write the metrics log %s", path);
    return false;
  }
  return true;
}

bool metrics_open_udp(uint32_t ip, uint16_t port) {
  // An open socket is kept, so a later call only changes the destination.
  if (g_metrics.socket < 0) g_metrics.socket = os_udp_open(OS_IP_ANY, 0);
  if (g_metrics.socket < 0) {
    msg_set("Failed to open the metrics socket (error %d)", os_net_error());
    return false;
  }
  g_metrics.ip = ip;
  g_metrics.port = port;
  return true;
}

void metrics_close() {
  // Must run while the outputs are still open. Records not yet closed are left in their slots.
  metrics_flush();
  if (g_metrics.log && !cf_close(g_metrics.log)) debug_printf("*** Warning: failed to finish the metrics log ***\n");
  g_metrics.log = nullptr;
  if (g_metrics.socket >= 0) os_udp_close(g_metrics.socket);
  g_metrics.socket = -1;
}

int log_record_event(int event, int count, const void* const* values, const uint8_t* widths, const uint8_t* flags) {
  if (event < 0 || event >= METRICS_EVENT_COUNT || !event_recorded(event)) return -1;
  if (!values_valid(count, values, widths, flags)) {
    msg_set("Bad values for metrics event %d", event);
    return -1;
  }
  for (int handle = 0; handle < METRICS_RECORD_COUNT; ++handle) {
    metrics_record& r = g_metrics.records[handle];
    if (r.state != RECORD_FREE) continue;
    r.size = 0;
    put(r, static_cast<uint32_t>(event), 2);
    put(r, static_cast<uint32_t>(count), 1);
    put(r, 0, 1);
    put(r, metrics_run_state_current.run_id, 4);
    for (int i = 0; i < count; ++i) {
      put(r, widths[i], 1);
      put(r, flags[i], 1);
      put(r, value_bits(values[i], widths[i]), widths[i]);
    }
    // The CRC covers every byte before it. With one 1-byte and one 4-byte value the record is 8 +
    // 3 + 6 + 4 = 21 bytes.
    put(r, crc_buffer(r.bytes, r.size), 4);
    r.state = RECORD_OPEN;
    return handle;
  }
  msg_set("No free metrics record for event %d", event);
  return -1;
}

int log_close_record(int handle) {
  if (handle < 0 || handle >= METRICS_RECORD_COUNT || g_metrics.records[handle].state != RECORD_OPEN) return -1;
  g_metrics.records[handle].state = RECORD_FINISHED;
  // Slots are reused in any order, so this counter, not the slot index, fixes the write order.
  g_metrics.records[handle].sequence = g_metrics.next_sequence++;
  return 0;
}

int log_record_end(int handle) { return log_close_record(handle); }

int metrics_flush() {
  int written = 0;
  for (;;) {
    metrics_record* next = nullptr;
    for (metrics_record& r : g_metrics.records) {
      // Picks the earliest sequence even after the counter wraps: with next at 0, a record at
      // 0xFFFFFFFF differs by more than half the range and counts as older.
      if (r.state == RECORD_FINISHED && (!next || r.sequence - next->sequence > UINT32_MAX / 2)) next = &r;
    }
    if (!next) return written;
    write_record(*next);
    next->state = RECORD_FREE;
    ++written;
  }
}

int metrics_records_in_use() {
  int n = 0;
  for (const metrics_record& r : g_metrics.records) n += r.state != RECORD_FREE;
  return n;
}
