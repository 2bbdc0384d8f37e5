#pragma once
// The streaming read devices: each device's reader threads take read requests from a shared ring in
// priority order (highest first, then first come) and read them straight into the caller's buffer.
// The hard disk device runs several readers, each with positioned reads, so reads overlap; the
// optional memory device copies files that are already in memory. There is no disc device: its
// pause calls do nothing.
#include <cstddef>
#include <cstdint>

class cfile;

constexpr int STREAM2_REQUEST_COUNT = 1024;
constexpr int STREAM2_HDD_READERS = 2;              // reader threads of the hard disk device
constexpr size_t STREAM2_READ_CHUNK = 1024 * 1024;  // cancel is honoured between chunks

// Request status codes.
enum stream2_request_code {
  STREAM2_REQUEST_NONE = 0,
  STREAM2_REQUEST_PENDING = 1,  // queued or being read
  STREAM2_REQUEST_DONE = 2,
  STREAM2_REQUEST_FAILED = 3,  // read error, out of range, or cancelled
};

enum stream2_device_kind { STREAM2_DEVICE_DISC = 0, STREAM2_DEVICE_HDD = 1, STREAM2_DEVICE_MEMORY = 2 };

struct stream2_read_request {
  const char* name = nullptr;  // the file's name, for messages; opened by the device when `file` is null
  cfile* file = nullptr;       // an open file the caller keeps open until the request is released
  int64_t offset = 0;
  size_t size = 0;
  void* buffer = nullptr;
  uint8_t priority = 0;
};

// Starts the hard disk device's reader threads and, when asked, the memory device thread. False with a reason
// when a thread cannot start.
bool stream2_devices_init(bool memory_device);
// Cancels what is queued, waits for the reads in progress and stops the threads.
void stream2_devices_shutdown();
bool stream2_devices_running();

// Validates and queues a read on the device that suits the file; the handle, or -1 with a reason
// (no devices, bad arguments, range past the end of the file, every request slot in use).
int stream2_select_device(const stream2_read_request* request);
// STREAM2_REQUEST_*; NONE for a stale or unknown handle.
int stream2_request_status(int handle);
inline int stream2_read_status(int handle) { return stream2_request_status(handle); }
inline int stream2_request_state(int handle) { return stream2_request_status(handle); }
// Why a failed request failed (empty otherwise).
const char* stream2_request_error(int handle);
// Which device serves the request (-1 for a stale handle).
int stream2_request_device(int handle);
// Order in which readers took requests (1, 2, ...; 0 while queued or when dropped unread).
uint32_t stream2_request_start_order(int handle);
// Order in which requests finished (1, 2, ...; 0 while not finished).
uint32_t stream2_request_finish_order(int handle);
// Stops a request: a queued one is dropped, one being read stops at its next chunk. When this returns
// the device no longer touches the buffer. The status becomes FAILED unless the read had completed.
void stream2_read_cancel(int handle);
// Frees the request slot (cancelling first when still pending).
void stream2_request_release(int handle);
inline void stream2_read_release(int handle) { stream2_request_release(handle); }
// Raises (never lowers) a queued request's priority and re-sorts its device queue.
void stream2_request_raise_priority(int handle, uint8_t priority);

// Free request slots.
int stream2_requests_free();
// Requests queued or being read on all devices.
int stream2_requests_in_flight();
// Waits until some request finishes or `timeout_ms` passes; false on time-out.
bool stream2_devices_wait_any(int64_t timeout_ms);
// While held, devices finish the read in progress and leave the queue alone.
void stream2_devices_hold(bool hold);

// The disc device is absent: pausing does nothing and it is never paused.
void stream2_disc_device_pause();
void stream2_disc_device_resume();
bool stream2_disc_device_is_paused();
