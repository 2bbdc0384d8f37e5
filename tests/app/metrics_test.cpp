/*
 * Exercises the metrics records from creation to output. log_record_event fills a pooled record
 * and returns its handle, closing the handle queues the record, and the records then leave through
 * a log file or as UDP datagrams. The output tests compare against bytes built here by hand. Mode,
 * enabled events and pool are shared by the whole process, so the fixture empties and resets them
 * after each test.
 */
#include "app/metrics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/hash.h"
#include "platform/net.h"
#include "tests/base/scratch_dir.h"

namespace {

class metrics_test : public testing::Test {
 protected:
  // Outputs close first, then any record a test left open, and the flush comes last because it
  // deals with closed records. Closing an unused handle just returns -1.
  void TearDown() override {
    metrics_close();
    for (int h = 0; h < METRICS_RECORD_COUNT; ++h) log_close_record(h);
    metrics_flush();
    metrics_mode = METRICS_OFF;
    memset(metrics_event_enabled, 0, sizeof metrics_event_enabled);
  }

  // Event 20 with values of widths 4, 1 and 2.
  static int record_sample(int event = 20) {
    static const int32_t a = -5;
    static const uint8_t b = 200;
    static const uint16_t c = 0x1234;
    // The three arrays run in parallel: entry i of each describes value i.
    const void* values[] = {&a, &b, &c};
    const uint8_t widths[] = {4, 1, 2};
    const uint8_t flags[] = {METRICS_VALUE_SIGNED, 0, 0};
    return log_record_event(event, 3, values, widths, flags);
  }

  // The bytes of the sample record with run id 77.
  static std::vector<uint8_t> sample_bytes() {
    // Event and value count, then the run id from the fifth byte on, then width, flags and bytes
    // for each value. Numbers go low byte first, so -5 becomes FB FF FF FF and 0x1234 becomes 34
    // 12. That makes 8 + 6 + 3 + 4 = 21 bytes.
    std::vector<uint8_t> r = {20, 0, 3, 0, 77, 0, 0, 0, 4, 1, 0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 200, 2, 0, 0x34, 0x12};
    // The checksum covers all bytes before it and is appended low byte first, giving 25 bytes in
    // all.
    uint32_t crc = crc_buffer(r.data(), r.size());
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return r;
  }
};

TEST_F(metrics_test, mode_gates_events) {
  metrics_event_enabled[8] = 1;
  struct row {
    int mode, event;
    bool recorded;
  } rows[] = {{METRICS_OFF, 8, false},
              {METRICS_ALL, 8, true},
              {METRICS_ALL, 9, true},
              {METRICS_ENABLED_ONLY, 8, true},
              {METRICS_ENABLED_ONLY, 9, false},
              {METRICS_ALL, -1, false},
              {METRICS_ALL, METRICS_EVENT_COUNT, false}};
  for (const row& r : rows) {
    metrics_mode = r.mode;
    int handle = log_record_event(r.event, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(handle >= 0, r.recorded) << r.mode << " " << r.event;
    // A refused event yields a negative handle, which close answers with -1, so callers can pass
    // it on unchecked.
    EXPECT_EQ(log_close_record(handle), r.recorded ? 0 : -1);
  }
  // Three of the seven rows are recorded, and the flush returns how many records it dealt with.
  EXPECT_EQ(metrics_flush(), 3);
  EXPECT_EQ(metrics_records_in_use(), 0);
}

TEST_F(metrics_test, bad_values_full_pool_and_stale_handles) {
  metrics_mode = METRICS_ALL;
  int32_t v = 1;
  const void* values[] = {&v};
  const uint8_t flags[] = {0};
  for (uint8_t width : {0, 3, 8}) {
    const uint8_t widths[] = {width};
    EXPECT_EQ(log_record_event(1, 1, values, widths, flags), -1) << int(width);
  }
  const uint8_t widths[] = {4};
  // The arrays hold a single entry, so the count has to be refused before the values are read.
  EXPECT_EQ(log_record_event(1, METRICS_MAX_VALUES + 1, values, widths, flags), -1);
  for (int i = 0; i < METRICS_RECORD_COUNT; ++i) ASSERT_GE(log_record_event(1, 1, values, widths, flags), 0);
  EXPECT_EQ(log_record_event(1, 1, values, widths, flags), -1);
  EXPECT_EQ(log_record_end(0), 0);
  // The first end released handle 0, so a second one on it fails.
  EXPECT_EQ(log_record_end(0), -1);
  EXPECT_EQ(log_close_record(METRICS_RECORD_COUNT), -1);
}

TEST_F(metrics_test, log_file_holds_records_in_closing_order) {
  scratch_dir dir;
  std::string path = dir.path + METRICS_LOG_NAME;
  metrics_mode = METRICS_ALL;
  metrics_start(77, 1000);
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  // Opened first but closed last, so this record comes second in the file.
  int first = record_sample();
  int second = log_record_event(3, 0, nullptr, nullptr, nullptr);
  ASSERT_EQ(log_close_record(second), 0);
  ASSERT_EQ(log_close_record(first), 0);
  // Closing finishes the file before it is read back.
  metrics_close();

  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  std::vector<uint8_t> expected = {0x5A, 0x56, 0x4B, 0x4D, 1, 0, 0, 0};
  std::vector<uint8_t> empty = {3, 0, 0, 0, 77, 0, 0, 0};
  uint32_t crc = crc_buffer(empty.data(), empty.size());
  for (int i = 0; i < 4; ++i) empty.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  // Each record follows a 16-bit length, low byte first. With 12 and 25 bytes the high byte is
  // zero.
  expected.push_back(static_cast<uint8_t>(empty.size()));
  expected.push_back(0);
  expected.insert(expected.end(), empty.begin(), empty.end());
  std::vector<uint8_t> sample = sample_bytes();
  expected.push_back(static_cast<uint8_t>(sample.size()));
  expected.push_back(0);
  expected.insert(expected.end(), sample.begin(), sample.end());
  EXPECT_EQ(file, expected);
}

TEST_F(metrics_test, records_go_out_as_datagrams_to_loopback) {
  // Port 0 lets the system pick a free port, which os_udp_local_port then reports to the sender.
  int receiver = os_udp_open(OS_IP_LOOPBACK, 0);
  ASSERT_GE(receiver, 0);
  metrics_mode = METRICS_ALL;
  metrics_start(77, 0);
  ASSERT_TRUE(metrics_open_udp(OS_IP_LOOPBACK, os_udp_local_port(receiver)));
  ASSERT_EQ(log_close_record(record_sample()), 0);
  EXPECT_EQ(metrics_flush(), 1);

  int wake = os_wake_open();
  ASSERT_EQ(os_udp_wait_readable(&receiver, 1, wake), 1);
  uint8_t buffer[METRICS_RECORD_SIZE];
  os_datagram info{};
  ASSERT_EQ(os_udp_receive(receiver, buffer, sizeof buffer, &info), 1);
  // A datagram carries the bare record, without the length that precedes it in the file.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + info.size), sample_bytes());
  os_wake_close(wake);
  os_udp_close(receiver);
}

// The encoding after the dot does not matter, and "C" or a null name falls back to the id of
// en_US.
TEST(metrics_locale, ids_from_locale_names) {
  EXPECT_EQ(metrics_locale_id("de_DE.UTF-8"), 1031u);
  EXPECT_EQ(metrics_locale_id("en_GB.UTF-8"), 2057u);
  EXPECT_EQ(metrics_locale_id("en_US"), 1033u);
  EXPECT_EQ(metrics_locale_id("C"), 1033u);
  EXPECT_EQ(metrics_locale_id(nullptr), 1033u);
}

}  // namespace
