/*
 * Runs the datagram layer against real loopback sockets, mostly by sending to its own ports. The
 * fixture starts it on two free ports, and receive_all makes the two calls a frame would need:
 * psnet_process_incoming to take what arrived, then psnet_receive until nothing is left. Refused
 * and dropped datagrams are checked by return value, message text and the number of captured debug
 * lines. The last test works without the fixture, because there the startup itself must fail.
 */
#include "base/psnet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/message.h"
#include "platform/net.h"

namespace {

// Filled by capture_debug and cleared in SetUp, so a fixture test can count its own lines from
// zero.
std::vector<std::string> g_debug_lines;
void capture_debug(const char* line) { g_debug_lines.push_back(line); }

// Two distinct free loopback ports, found by letting the system pick them.
void free_ports(uint16_t* a, uint16_t* b) {
  // Both sockets are open at the same time, which is what makes the two ports differ.
  int first = os_udp_open(OS_IP_LOOPBACK, 0);
  int second = os_udp_open(OS_IP_LOOPBACK, 0);
  *a = os_udp_local_port(first);
  *b = os_udp_local_port(second);
  // The ports have to be released before psnet_startup can bind them.
  os_udp_close(first);
  os_udp_close(second);
}

// Prefixes the 16-bit length, as a transport framing would; refuses datagrams starting 0xFF.
bool framing_filter(const uint8_t* data, int size, uint8_t* out, int* out_size) {
  // Returning false makes psnet_send send nothing and return 0.
  if (size > 0 && data[0] == 0xFF) return false;
  // The length goes low byte first, so "abc" becomes 03 00 a b c with size 5. The output needs
  // room for size + 2 bytes.
  out[0] = static_cast<uint8_t>(size);
  out[1] = static_cast<uint8_t>(size >> 8);
  memcpy(out + 2, data, static_cast<size_t>(size));
  *out_size = size + 2;
  return true;
}

// Everything stays on loopback: sockets bind there and broadcasts go there.
class psnet : public ::testing::Test {
 protected:
  void SetUp() override {
    debug_set_sink(capture_debug);
    g_debug_lines.clear();
    // Has to be set before psnet_startup, which opens the sockets.
    psnet_set_bind_address(OS_IP_LOOPBACK);
    psnet_set_broadcast_target(OS_IP_LOOPBACK);
    uint16_t secure, game;
    free_ports(&secure, &game);
    ASSERT_TRUE(psnet_startup(nullptr, secure, game)) << thread_scratch_text();
    // The game port; tests that want the secure socket build their own address.
    self_ = psnet_address{OS_IP_LOOPBACK, psnet_port()};
  }
  void TearDown() override {
    // Also runs after a test that has closed the sockets itself. The sink is removed last, so
    // lines printed while shutting down are still captured.
    psnet_shutdown();
    psnet_close_sockets();
    debug_set_sink(nullptr);
  }
  // Takes what arrived; returns the datagrams' texts.
  std::vector<std::string> receive_all() {
    psnet_process_incoming();
    std::vector<std::string> got;
    uint8_t data[PSNET_MAX_PACKET];
    psnet_address from{};
    // Size 0 can mean only "nothing left", because empty datagrams are dropped before they get
    // here.
    while (int size = psnet_receive(data, &from)) {
      // The explicit length keeps zero bytes inside a datagram, such as the high byte of a framed
      // length.
      got.emplace_back(reinterpret_cast<char*>(data), static_cast<size_t>(size));
      // Keeps the sender of the last datagram taken; it is unchanged when nothing arrived.
      from_ = from;
    }
    return got;
  }

  psnet_address self_{};
  psnet_address from_{};
};

}  // namespace

TEST_F(psnet, sends_and_receives_on_both_sockets) {
  EXPECT_EQ(psnet_send(self_, "hello", 5), 5);
  ASSERT_EQ(receive_all(), std::vector<std::string>{"hello"});
  EXPECT_EQ(from_.ip, OS_IP_LOOPBACK);
  EXPECT_EQ(from_.port, psnet_port());  // game-port traffic leaves from the game socket

  psnet_address secure{OS_IP_LOOPBACK, psnet_secure_port()};
  EXPECT_EQ(psnet_send(secure, "to secure", 9), 9);
  ASSERT_EQ(receive_all(), std::vector<std::string>{"to secure"});
  EXPECT_EQ(from_.port, psnet_secure_port());
  EXPECT_EQ(receive_all().size(), 0u);
}

TEST_F(psnet, broadcast_goes_to_the_configured_target_on_the_game_port) {
  // The broadcast address is replaced by the target given in SetUp, while the port is kept.
  psnet_address broadcast{PSNET_BROADCAST, psnet_port()};
  EXPECT_EQ(psnet_send(broadcast, "anyone?", 7), 7);
  EXPECT_EQ(receive_all(), std::vector<std::string>{"anyone?"});
}

TEST_F(psnet, refuses_oversize_and_port_zero) {
  std::vector<uint8_t> big(PSNET_MAX_PACKET + 1, 7);
  EXPECT_EQ(psnet_send(self_, big.data(), PSNET_MAX_PACKET + 1), 0);
  EXPECT_STREQ(thread_scratch_text(), "Invalid packet size: 1025 -- allowed [0,1024]\n");
  EXPECT_EQ(psnet_send(self_, big.data(), -1), 0);
  EXPECT_EQ(psnet_send(psnet_address{OS_IP_LOOPBACK, 0}, "x", 1), 0);
  EXPECT_STREQ(thread_scratch_text(), "Network ==> destination port 0 invalid in psnet_send\n");
  // One line per refusal: too long, negative and port 0.
  ASSERT_EQ(g_debug_lines.size(), 3u);

  // The largest datagram arrives whole.
  EXPECT_EQ(psnet_send(self_, big.data(), PSNET_MAX_PACKET), PSNET_MAX_PACKET);
  auto got = receive_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::string(PSNET_MAX_PACKET, 7));
}

TEST_F(psnet, send_filter_frames_or_refuses) {
  psnet_set_send_filter(framing_filter);
  // The result is the framed size, 5, not the 3 bytes handed in.
  EXPECT_EQ(psnet_send(self_, "abc", 3), 5);
  // The literal is split because a, b and c are hex digits and would otherwise extend the \x00
  // escape. The length 5 is given because the text contains a zero byte.
  EXPECT_EQ(receive_all(), std::vector<std::string>{std::string("\x03\x00"
                                                                "abc",
                                                                5)});
  EXPECT_EQ(psnet_send(self_, "\xFFno", 3), 0);
  EXPECT_EQ(receive_all().size(), 0u);
  // A full-size datagram framed to 1026 bytes is sent, but the receiver drops it as oversize.
  std::vector<uint8_t> full(PSNET_MAX_PACKET, 1);
  EXPECT_EQ(psnet_send(self_, full.data(), PSNET_MAX_PACKET), PSNET_FILTER_BUFFER);
  EXPECT_EQ(receive_all().size(), 0u);
}

TEST_F(psnet, drops_oversize_and_empty_datagrams_from_the_network) {
  // A plain socket gets around the checks in psnet_send, so sizes it refuses to send can still
  // arrive.
  int raw = os_udp_open(OS_IP_LOOPBACK, 0);
  ASSERT_GE(raw, 0);
  std::vector<uint8_t> big(1500, 9);
  ASSERT_EQ(os_udp_send(raw, OS_IP_LOOPBACK, psnet_port(), big.data(), 1500), 1500);
  ASSERT_EQ(os_udp_send(raw, OS_IP_LOOPBACK, psnet_port(), big.data(), 1025), 1025);
  ASSERT_EQ(os_udp_send(raw, OS_IP_LOOPBACK, psnet_port(), big.data(), 0), 0);
  // Sent last, to show that the dropped datagrams do not stop the reading.
  ASSERT_EQ(os_udp_send(raw, OS_IP_LOOPBACK, psnet_port(), "ok", 2), 2);
  os_udp_close(raw);
  EXPECT_EQ(receive_all(), std::vector<std::string>{"ok"});
  ASSERT_EQ(g_debug_lines.size(), 3u);
  EXPECT_NE(g_debug_lines[0].find("Dropped a datagram of 1500 bytes from 127.0.0.1"), std::string::npos);
  EXPECT_NE(g_debug_lines[1].find("1025 bytes"), std::string::npos);
  EXPECT_NE(g_debug_lines[2].find("0 bytes"), std::string::npos);
}

TEST_F(psnet, full_ring_keeps_the_oldest) {
  // Six more than the ring holds. The newcomers are dropped with one debug line each, and those
  // already queued stay.
  for (int i = 0; i < PSNET_RING_SIZE + 6; ++i) {
    std::string text = std::to_string(i);
    ASSERT_GT(psnet_send(self_, text.data(), static_cast<int>(text.size())), 0);
  }
  auto got = receive_all();
  ASSERT_EQ(got.size(), static_cast<size_t>(PSNET_RING_SIZE));
  EXPECT_EQ(got.front(), "0");
  EXPECT_EQ(got.back(), std::to_string(PSNET_RING_SIZE - 1));
  EXPECT_EQ(g_debug_lines.size(), 6u);
}

TEST_F(psnet, wait_returns_for_data_and_for_closing) {
  ASSERT_GT(psnet_send(self_, "wake", 4), 0);
  EXPECT_EQ(psnet_wait_readable(), 1);
  // Empties the socket, so the wait below has no data to return for.
  receive_all();

  // Starts at a value the wait is not expected to return, and is read only after join.
  int result = -2;
  // The worker may start waiting before or after the sockets close; the result must be 0 in both
  // orders.
  std::thread worker([&] { result = psnet_wait_readable(); });
  psnet_close_sockets();
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(psnet_send(self_, "late", 4), 0);
}

TEST(psnet_start, busy_port_fails_and_low_ports_are_raised) {
  debug_set_sink(capture_debug);
  psnet_set_bind_address(OS_IP_LOOPBACK);
  uint16_t secure, unused;
  free_ports(&secure, &unused);
  // Stays open during the startup, so the game port is taken.
  int holder = os_udp_open(OS_IP_LOOPBACK, 0);
  uint16_t busy = os_udp_local_port(holder);
  EXPECT_FALSE(psnet_startup(nullptr, secure, busy));
  // 98 is EADDRINUSE on Linux.
  EXPECT_STREQ(thread_scratch_text(), "There was an error initializing networking! Error=98");
  os_udp_close(holder);

  // Too low a secure port becomes 1000 and the game port 1001, so the two still differ.
  psnet_startup(nullptr, 5, 0);  // may fail without privileges; the ports are raised either way
  EXPECT_EQ(psnet_port(), 1001);
  EXPECT_EQ(psnet_secure_port(), 1000);
  psnet_close_sockets();
  debug_set_sink(nullptr);
}
