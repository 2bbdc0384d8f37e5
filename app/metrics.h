#pragma once
// Gameplay metrics: events with a few small values, recorded into a fixed pool of records while
// the metrics mode allows them, and written out by metrics_flush (never during the recording
// call, so an event never blocks the frame) to "logging.dat" and/or as UDP datagrams.

#include <cstddef>
#include <cstdint>

enum metrics_mode_value { METRICS_OFF = 0, METRICS_ALL = 1, METRICS_ENABLED_ONLY = 2 };

constexpr int METRICS_EVENT_COUNT = 64;
constexpr int METRICS_MAX_VALUES = 32;
constexpr int METRICS_RECORD_COUNT = 64;
constexpr size_t METRICS_RECORD_SIZE = 256;
constexpr uint32_t METRICS_LOG_MAGIC = 0x4D4B565A;  // "ZVKM"
constexpr uint16_t METRICS_LOG_VERSION = 1;
constexpr const char* METRICS_LOG_NAME = "logging.dat";

// Value flags of log_record_event.
constexpr uint8_t METRICS_VALUE_SIGNED = 1;
constexpr uint8_t METRICS_VALUE_FLOAT = 2;

// 0 off, 1 every event, 2 only events whose enable byte is set.
extern int metrics_mode;
extern uint8_t metrics_event_enabled[METRICS_EVENT_COUNT];

struct metrics_run_state {
  uint32_t run_id = 0;
  int64_t run_start_ms = 0;  // real time
  uint32_t run_words[3] = {};
  uint32_t locale_id = 0;
  int64_t game_loaded_ms = 0;
};
extern metrics_run_state metrics_run_state_current;

// A numeric locale id for a POSIX locale name such as "de_DE.UTF-8" (1033, US English, when
// unknown or empty).
uint32_t metrics_locale_id(const char* locale);
// Starts a run: the run id, the start time and the locale from the environment's LANG.
void metrics_start(uint32_t run_id, int64_t now_ms);

// Where finished records go: the log file at `path` (created anew with its header; records are
// appended as they are flushed), and/or datagrams to an address (host byte order).
bool metrics_open_log(const char* path);
bool metrics_open_udp(uint32_t ip, uint16_t port);
// Flushes and closes both outputs.
void metrics_close();

// Records event `event` with `count` values (widths 1, 2 or 4 bytes, METRICS_VALUE_* flags).
// Returns the open record's handle, or -1 when the mode does not record this event, the
// arguments are bad, or every record is in use.
int log_record_event(int event, int count, const void* const* values, const uint8_t* widths, const uint8_t* flags);
// Moves an open record to the finished list; 0, or -1 when the handle names no open record.
int log_close_record(int handle);
int log_record_end(int handle);
// Writes every finished record to the outputs and frees it; the number written.
int metrics_flush();
// Number of records in use (open or finished).
int metrics_records_in_use();
