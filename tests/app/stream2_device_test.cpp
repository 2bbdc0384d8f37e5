/*
 * Exercises stream2 reads at the request level, below containers and the pump. A
 * stream2_read_request passed to stream2_select_device is either refused with -1 or becomes a
 * handle, which goes from pending to done or failed and keeps its place in a ring of
 * STREAM2_REQUEST_COUNT until it is released. Tests that depend on a request still being queued
 * hold the devices first; the others let the readers run and wait for the status to change.
 * Destination buffers belong to the caller and have to outlive the pending state.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/app/stream2_fixture.h"

using namespace stream2_test;

using stream2_devices = stream2_fixture;

// Readers take requests in queue order; with several readers they may finish in another order.
TEST_F(stream2_devices, queue_runs_by_priority_and_re_sorts_when_raised) {
  put("data.bin", part_bytes("data.bin", 4096));
  cfile* file = cf_open("data.bin", "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> buffers[5];
  int handles[5];
  const uint8_t priorities[5] = {10, 10, 10, 50, 10};
  // Held until the priorities are final; otherwise a reader could start request 0 before request 3
  // is even queued.
  stream2_devices_hold(true);
  for (int i = 0; i < 5; ++i) {
    buffers[i].assign(1024, 0);
    stream2_read_request r;
    r.name = "data.bin";
    r.file = file;
    // Neighbouring reads overlap by 512 bytes, each into its own buffer. The last one covers 2048
    // to 3071 of 4096, so none runs past the end.
    r.offset = i * 512;
    r.size = 1024;
    r.buffer = buffers[i].data();
    r.priority = priorities[i];
    handles[i] = stream2_select_device(&r);
    ASSERT_GE(handles[i], 0) << thread_scratch_text();
    EXPECT_EQ(stream2_request_device(handles[i]), STREAM2_DEVICE_HDD);
  }
  stream2_request_raise_priority(handles[2], 200);
  stream2_request_raise_priority(handles[3], 5);  // never lowered
  stream2_devices_hold(false);
  while (stream2_requests_in_flight() > 0) stream2_devices_wait_any(50);
  // Request 2 leads with 200 and request 3 keeps its 50, since the raise to 5 is ignored. Requests
  // 0, 1 and 4 tie at 10 and go in the order they were queued.
  const int expected_order[5] = {2, 3, 0, 1, 4};
  for (int rank = 0; rank < 5; ++rank) {
    int i = expected_order[rank];
    EXPECT_EQ(stream2_request_status(handles[i]), STREAM2_REQUEST_DONE);
    // Counted from request 2, the first to start, so the counter's own starting value does not
    // matter.
    EXPECT_EQ(stream2_request_start_order(handles[i]) - stream2_request_start_order(handles[2]),
              static_cast<uint32_t>(rank))
        << i;
    EXPECT_NE(stream2_request_finish_order(handles[i]), 0u);
    EXPECT_EQ(buffers[i][0], pattern("data.bin", i * 512));
    EXPECT_EQ(buffers[i][1023], pattern("data.bin", i * 512 + 1023));
  }
  for (int h : handles) stream2_request_release(h);
  EXPECT_EQ(stream2_request_status(handles[0]), STREAM2_REQUEST_NONE);  // stale handle
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
  // The five requests share this cfile, so it is closed only once none is in flight.
  cf_close(file);
}

TEST_F(stream2_devices, cancel_leaves_the_buffer_alone_and_fails_the_request) {
  put("data.bin", part_bytes("data.bin", 4096));
  std::vector<uint8_t> buffer(4096, 0xee);
  stream2_read_request r;
  r.name = "data.bin";  // no open file: the device opens it by name
  r.size = buffer.size();
  r.buffer = buffer.data();
  // Without the hold the read could finish before the cancel, and the status would be done instead
  // of failed.
  stream2_devices_hold(true);
  int handle = stream2_select_device(&r);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(stream2_request_status(handle), STREAM2_REQUEST_PENDING);
  stream2_read_cancel(handle);
  EXPECT_EQ(stream2_request_status(handle), STREAM2_REQUEST_FAILED);
  EXPECT_NE(strstr(stream2_request_error(handle), "cancelled"), nullptr);
  stream2_devices_hold(false);
  // The same request is queued again while the failed handle is still unreleased, so the two reads
  // occupy separate entries and the first keeps its own status.
  int again = stream2_select_device(&r);
  ASSERT_GE(again, 0);
  while (stream2_request_status(again) == STREAM2_REQUEST_PENDING) stream2_devices_wait_any(50);
  EXPECT_EQ(stream2_request_status(again), STREAM2_REQUEST_DONE);
  EXPECT_EQ(stream2_request_status(handle), STREAM2_REQUEST_FAILED);  // not touched by the second read
  stream2_read_cancel(again);                                         // finished reads stay done
  EXPECT_EQ(stream2_request_status(again), STREAM2_REQUEST_DONE);
  EXPECT_EQ(buffer[4095], pattern("data.bin", 4095));
  stream2_read_release(handle);
  stream2_read_release(again);
}

TEST_F(stream2_devices, bad_requests_are_refused_and_missing_files_fail) {
  put("data.bin", part_bytes("data.bin", 100));
  cfile* file = cf_open("data.bin", "rb");
  uint8_t buffer[200];
  // 50 + 51 = 101, one byte beyond the 100-byte file. The file is already open, so the range is
  // checked at once and no handle is made.
  stream2_read_request past{"data.bin", file, 50, 51, buffer, 0};
  EXPECT_EQ(stream2_select_device(&past), -1);
  EXPECT_NE(strstr(thread_scratch_text(), "past the end"), nullptr) << thread_scratch_text();
  stream2_read_request negative{"data.bin", file, -1, 10, buffer, 0};
  EXPECT_EQ(stream2_select_device(&negative), -1);
  stream2_read_request no_buffer{"data.bin", file, 0, 10, nullptr, 0};
  EXPECT_EQ(stream2_select_device(&no_buffer), -1);
  EXPECT_EQ(stream2_select_device(nullptr), -1);
  cf_close(file);

  // With a name alone, nothing is known about the file until a device opens it, so the request is
  // accepted and the failure arrives through the handle's status and error text.
  stream2_read_request missing{"nowhere.bin", nullptr, 0, 10, buffer, 0};
  int handle = stream2_select_device(&missing);
  ASSERT_GE(handle, 0);
  while (stream2_request_status(handle) == STREAM2_REQUEST_PENDING) stream2_devices_wait_any(50);
  EXPECT_EQ(stream2_request_status(handle), STREAM2_REQUEST_FAILED);
  EXPECT_NE(strstr(stream2_request_error(handle), "nowhere.bin"), nullptr);
  stream2_request_release(handle);
}

TEST_F(stream2_devices, files_in_memory_go_to_the_memory_device) {
  std::vector<uint8_t> source = part_bytes("memory", 3000);
  cfile* file = cf_open_memory(source.data(), source.size(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> buffer(1000);
  // Bytes 2000 to 2999 finish exactly at the end of the 3000-byte source, the furthest range that
  // still fits.
  stream2_read_request r{"in memory", file, 2000, 1000, buffer.data(), 250};
  int handle = stream2_select_device(&r);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(stream2_request_device(handle), STREAM2_DEVICE_MEMORY);
  while (stream2_request_status(handle) == STREAM2_REQUEST_PENDING) stream2_devices_wait_any(50);
  EXPECT_EQ(stream2_request_status(handle), STREAM2_REQUEST_DONE);
  EXPECT_TRUE(memcmp(buffer.data(), source.data() + 2000, 1000) == 0);
  stream2_request_release(handle);
  cf_close(file);
}

TEST_F(stream2_devices, a_full_request_ring_refuses) {
  put("data.bin", part_bytes("data.bin", 16));
  uint8_t buffer[16];
  stream2_read_request r{"data.bin", nullptr, 0, 16, buffer, 0};
  // Keeps the requests queued, so the releases below meet reads that never started. This is also
  // why they can all share one buffer.
  stream2_devices_hold(true);
  std::vector<int> handles;
  for (int i = 0; i < STREAM2_REQUEST_COUNT; ++i) handles.push_back(stream2_select_device(&r));
  for (int h : handles) ASSERT_GE(h, 0);
  EXPECT_EQ(stream2_requests_free(), 0);
  EXPECT_EQ(stream2_select_device(&r), -1);
  for (int h : handles) stream2_request_release(h);  // cancels the queued ones
  EXPECT_EQ(stream2_requests_free(), STREAM2_REQUEST_COUNT);
  // No wait comes before this check: releasing a queued request takes it out at once, even while
  // the devices are held.
  EXPECT_EQ(stream2_requests_in_flight(), 0);
  stream2_devices_hold(false);
}

// The devices are not held, so over eight rounds the cancel may land before, during or after the
// read.
TEST_F(stream2_devices, cancel_returns_only_after_the_device_let_go_of_the_buffer) {
  // Large enough to be cancelled mid-read; ASan reports any write after the buffer is freed.
  std::vector<uint8_t> source(8 * STREAM2_READ_CHUNK, 0x5a);
  cfile* file = cf_open_memory(source.data(), source.size(), "rb");
  for (int round = 0; round < 8; ++round) {
    uint8_t* buffer = new uint8_t[source.size()];
    stream2_read_request r{"big", file, 0, source.size(), buffer, 0};
    int handle = stream2_select_device(&r);
    ASSERT_GE(handle, 0);
    stream2_read_cancel(handle);
    // Done and failed are both right, depending on how far the read got; pending would mean that a
    // reader may still write to the buffer.
    EXPECT_NE(stream2_request_status(handle), STREAM2_REQUEST_PENDING);
    // Freed before the handle is released, so the cancel by itself has to guarantee that the last
    // write is over.
    delete[] buffer;
    stream2_request_release(handle);
  }
  cf_close(file);
}

// A pipe with no writer blocks the reader that opens it; the other hard disk reader goes on.
TEST_F(stream2_devices, a_stuck_read_does_not_hold_up_the_other_reader) {
  const std::string pipe_path = dir.path + "stuck.bin";
  ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
  put("data.bin", part_bytes("data.bin", 64));
  uint8_t stuck_buffer[16];
  uint8_t buffer[64] = {};
  // Queued first and with the higher priority, 9 against 0, so that a reader is already stuck on
  // it when data.bin has to be read.
  stream2_read_request stuck{"stuck.bin", nullptr, 0, sizeof stuck_buffer, stuck_buffer, 9};
  stream2_read_request r{"data.bin", nullptr, 0, sizeof buffer, buffer, 0};
  int stuck_handle = stream2_select_device(&stuck);
  int handle = stream2_select_device(&r);
  ASSERT_GE(stuck_handle, 0);
  ASSERT_GE(handle, 0);
  // Bounded, unlike the other waits: if the stuck read held up both readers, the loop would end
  // after 400 rounds and the status check below would fail.
  for (int i = 0; i < 400 && stream2_request_status(handle) == STREAM2_REQUEST_PENDING; ++i) {
    stream2_devices_wait_any(50);
  }
  EXPECT_EQ(stream2_request_status(handle), STREAM2_REQUEST_DONE);
  // The pattern gives 45 here (1018 + 63 * 13 = 1837, modulo 256), so the zeroed buffer cannot
  // pass by chance.
  EXPECT_EQ(buffer[63], pattern("data.bin", 63));
  // Opening the pipe's other end (which waits for the stuck reader's open) lets that reader go:
  // the empty pipe is too short to read.
  ASSERT_EQ(stream2_request_status(stuck_handle), STREAM2_REQUEST_PENDING);
  int writer = open(pipe_path.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  close(writer);
  while (stream2_request_status(stuck_handle) == STREAM2_REQUEST_PENDING) stream2_devices_wait_any(50);
  // Both buffers are on the stack, so the test must not end before this read has left the pending
  // state.
  EXPECT_EQ(stream2_request_status(stuck_handle), STREAM2_REQUEST_FAILED);
  stream2_request_release(stuck_handle);
  stream2_request_release(handle);
}
