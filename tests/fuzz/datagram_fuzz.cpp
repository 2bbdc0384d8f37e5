// Datagrams: sent to the game socket over loopback (up to 8 per input, some larger than the layer
// takes), gathered into the receive ring and taken off it. An input is the datagrams joined.
#include <vector>

#include "base/psnet.h"
#include "platform/net.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr size_t DATAGRAMS = 8;
int g_sender = -1;

void run(const uint8_t* data, size_t size) {
  if (g_sender < 0) return;
  for (const fuzz_input& datagram : fuzz_split(data, size, DATAGRAMS)) {
    os_udp_send(g_sender, OS_IP_LOOPBACK, psnet_port(), datagram.data(), static_cast<int>(datagram.size()));
  }
  psnet_process_incoming();
  uint8_t buffer[PSNET_MAX_PACKET];
  psnet_address from;
  while (psnet_receive(buffer, &from) > 0) {
  }
}

void init() {
  psnet_set_bind_address(OS_IP_LOOPBACK);
  psnet_set_broadcast_target(OS_IP_LOOPBACK);
  int probe = os_udp_open(OS_IP_LOOPBACK, 0), probe2 = os_udp_open(OS_IP_LOOPBACK, 0);
  uint16_t secure = os_udp_local_port(probe), game = os_udp_local_port(probe2);
  os_udp_close(probe);
  os_udp_close(probe2);
  if (psnet_startup(nullptr, secure, game)) g_sender = os_udp_open(OS_IP_LOOPBACK, 0);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_join({fuzz_bytes("hello"), fuzz_input(1024, 0x41), fuzz_input(1025, 0x42), fuzz_input()}));
}

}  // namespace

ZVK_FUZZ_TARGET(datagram, seeds, run, init);
