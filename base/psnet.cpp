/*
 * Sends and receives UDP datagrams over two sockets, one for game traffic and one for the rest.
 * Startup opens both, psnet_process_incoming moves waiting datagrams into a fixed ring, and
 * psnet_receive takes them out oldest first. A worker can block in psnet_wait_readable while
 * another thread closes the sockets, which is why the descriptors are atomic and a wake handle
 * exists. The ring and its counters have no lock, so filling and emptying it must not overlap.
 */
#include "base/psnet.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/message.h"
#include "platform/net.h"

namespace {

constexpr uint16_t LOWEST_SECURE_PORT = 1000;
constexpr uint16_t LOWEST_GAME_PORT = 1001;

struct psnet_datagram {
  int size;
  psnet_address from;
  uint8_t data[PSNET_MAX_PACKET];
};

struct psnet_state {
  // Read by the worker's wait while another thread may close them.
  std::atomic<int> game_socket{-1};
  std::atomic<int> secure_socket{-1};
  int wake = -1;
  uint16_t game_port;
  uint16_t secure_port;
  uint32_t bind_ip = OS_IP_ANY;
  uint32_t broadcast_ip = OS_IP_BROADCAST;
  psnet_send_filter filter;
  psnet_datagram ring[PSNET_RING_SIZE];
  int ring_head;
  int ring_count;
};

psnet_state g_net;

// Leaves the reason for the caller and prints it to the debug output.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  msg_set("%s", text);
  debug_printf("%s", text);
}

void close_all() {
  // The exchange takes the descriptor and leaves -1 in one step, so two threads closing at once
  // cannot both close the same socket.
  os_udp_close(g_net.game_socket.exchange(-1));
  os_udp_close(g_net.secure_socket.exchange(-1));
}

// Reads one socket dry; false on a receive error.
bool drain(int socket) {
  uint8_t buffer[PSNET_MAX_PACKET];
  for (;;) {
    os_datagram d;
    int got = os_udp_receive(socket, buffer, sizeof buffer, &d);
    if (got == 0) return true;
    if (got < 0) {
      report("recvfrom returned an error! -- %d\n", os_net_error());
      return false;
    }
    // Empty datagrams are dropped as well, because psnet_receive returns 0 to say that nothing is
    // queued.
    if (d.truncated || d.size == 0) {
      report("Dropped a datagram of %d bytes from %u.%u.%u.%u:%u -- allowed [1,%d]\n", d.size, d.ip >> 24,
             (d.ip >> 16) & 0xFF, (d.ip >> 8) & 0xFF, d.ip & 0xFF, d.port, PSNET_MAX_PACKET);
      continue;
    }
    // The newest datagram is the one lost. Reading goes on, so the socket is still emptied and
    // each loss is reported.
    if (g_net.ring_count == PSNET_RING_SIZE) {
      report("Receive ring full: dropped a datagram of %d bytes\n", d.size);
      continue;
    }
    psnet_datagram& slot = g_net.ring[(g_net.ring_head + g_net.ring_count) % PSNET_RING_SIZE];
    slot.size = d.size;
    slot.from = psnet_address{d.ip, d.port};
    memcpy(slot.data, buffer, static_cast<size_t>(d.size));
    ++g_net.ring_count;
  }
}

}  // namespace

bool psnet_startup(mempool* pool, uint16_t secure_port, uint16_t game_port) {
  // The ring and buffers are static; the pool is not drawn from.
  (void)pool;
  // Makes a repeated startup possible: old sockets are closed and a waiting worker is signalled
  // before the old wake handle is replaced.
  psnet_close_sockets();
  if (g_net.wake >= 0) os_wake_close(g_net.wake);
  // Low secure ports are raised, not refused: 80 becomes 1000. psnet_secure_port returns the
  // adjusted value.
  g_net.secure_port = secure_port < LOWEST_SECURE_PORT ? LOWEST_SECURE_PORT : secure_port;
  g_net.game_port = game_port < LOWEST_SECURE_PORT ? LOWEST_GAME_PORT : game_port;
  g_net.wake = os_wake_open();
  g_net.game_socket = os_udp_open(g_net.bind_ip, g_net.game_port);
  // Skipped when the first open failed, so os_net_error is not disturbed by a second attempt.
  if (g_net.game_socket >= 0) g_net.secure_socket = os_udp_open(g_net.bind_ip, g_net.secure_port);
  if (g_net.wake < 0 || g_net.game_socket < 0 || g_net.secure_socket < 0) {
    report("There was an error initializing networking! Error=%d", os_net_error());
    close_all();
    return false;
  }
  return true;
}

// Only stored here; it takes effect at the next psnet_startup. The broadcast target, in contrast,
// is read at each send.
void psnet_set_bind_address(uint32_t ip) { g_net.bind_ip = ip; }

void psnet_set_broadcast_target(uint32_t ip) { g_net.broadcast_ip = ip; }

int psnet_send(const psnet_address& to, const void* data, int size) {
  if (size < 0 || size > PSNET_MAX_PACKET) {
    report("Invalid packet size: %d -- allowed [0,%d]\n", size, PSNET_MAX_PACKET);
    return 0;
  }
  if (to.port == 0) {
    report("Network ==> destination port %d invalid in psnet_send\n", to.port);
    return 0;
  }
  const void* bytes = data;
  int length = size;
  uint8_t filtered[PSNET_FILTER_BUFFER];
  if (g_net.filter) {
    int out_size = 0;
    // A filter that returns false cancels the send without a message, and the caller sees 0 as for
    // an error.
    if (!g_net.filter(static_cast<const uint8_t*>(data), size, filtered, &out_size)) return 0;
    // The filtered length has its own limit, PSNET_FILTER_BUFFER, separate from the packet limit
    // applied to the caller's data.
    if (out_size < 0 || out_size > PSNET_FILTER_BUFFER) {
      report("Send filter produced %d bytes -- allowed [0,%d]\n", out_size, PSNET_FILTER_BUFFER);
      return 0;
    }
    bytes = filtered;
    length = out_size;
  }
  // Broadcasts and game-port traffic leave from the game socket, the rest from the secure one.
  bool broadcast = to.ip == PSNET_BROADCAST;
  int socket = broadcast || to.port == g_net.game_port ? g_net.game_socket : g_net.secure_socket;
  if (socket < 0) {
    msg_set("Network is not started");
    return 0;
  }
  // PSNET_BROADCAST is only a marker in the address; the configured broadcast address replaces it
  // here.
  int sent = os_udp_send(socket, broadcast ? g_net.broadcast_ip : to.ip, to.port, bytes, length);
  if (sent < 0) {
    report("sendto returned an error! -- %d\n", os_net_error());
    return 0;
  }
  return sent;
}

void psnet_set_send_filter(psnet_send_filter filter) { g_net.filter = filter; }

void psnet_process_incoming() {
  for (int socket : {g_net.game_socket.load(), g_net.secure_socket.load()}) {
    // The result is ignored on purpose of order: an error on the game socket does not keep the
    // secure one from being read.
    if (socket >= 0) drain(socket);
  }
  // MINIMAL: the multiplayer networking subsystem: the connections whose time-outs would run here
  // (the layer keeps none of its own).
}

int psnet_receive(uint8_t* data, psnet_address* from) {
  if (g_net.ring_count == 0) return 0;
  const psnet_datagram& slot = g_net.ring[g_net.ring_head];
  // No buffer size is passed, so `data` must have room for PSNET_MAX_PACKET bytes, the largest
  // datagram the ring holds.
  memcpy(data, slot.data, static_cast<size_t>(slot.size));
  if (from) *from = slot.from;
  g_net.ring_head = (g_net.ring_head + 1) % PSNET_RING_SIZE;
  --g_net.ring_count;
  return slot.size;
}

int psnet_wait_readable() {
  // Works on a snapshot of both descriptors. A close during the wait does not change this copy;
  // the wake handle is what ends the wait.
  const int sockets[2] = {g_net.game_socket.load(), g_net.secure_socket.load()};
  if (sockets[0] < 0 && sockets[1] < 0) return 0;
  int result = os_udp_wait_readable(sockets, 2, g_net.wake);
  if (result < 0) report("select returned an error! -- %d\n", os_net_error());
  return result;
}

void psnet_close_sockets() {
  // Signalled before the sockets close, so a worker blocked in the wait is told to leave it.
  if (g_net.wake >= 0) os_wake_signal(g_net.wake);
  close_all();
}

void psnet_shutdown() {
  // Discards queued datagrams and the filter but leaves sockets, ports and addresses alone;
  // psnet_close_sockets does the closing.
  g_net.ring_head = g_net.ring_count = 0;
  g_net.filter = nullptr;
}

uint16_t psnet_port() { return g_net.game_port; }

uint16_t psnet_secure_port() { return g_net.secure_port; }
