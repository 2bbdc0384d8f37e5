/*
 * Wraps POSIX datagram sockets and pipes so that a thread can block waiting for packets and still
 * be woken by another thread. A caller opens a socket and a wake channel, blocks in the wait, then
 * takes datagrams one by one until none is left. Addresses and ports change between host and
 * network order here. The errno of a failing call is kept per thread for os_net_error.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

thread_local int t_error;

int fail() {
  t_error = errno;
  return -1;
}

sockaddr_in make_address(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}

// Wake channels are pipes: the read end is the channel, its write end is kept beside it.
constexpr int WAKE_SLOTS = 8;
// A read end of 0 marks a free slot, which is why signal and close ignore handles that are not
// above zero.
int g_wake_write[WAKE_SLOTS][2] = {};  // {read end, write end}

}  // namespace

int os_udp_open(uint32_t bind_ip, uint16_t port) {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) return fail();
  int on = 1;
  sockaddr_in a = make_address(bind_ip, port);
  if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // Runs before close, which may change errno.
    fail();
    close(s);
    return -1;
  }
  return s;
}

void os_udp_close(int socket) {
  if (socket >= 0) close(socket);
}

uint16_t os_udp_local_port(int socket) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    fail();
    return 0;
  }
  return ntohs(a.sin_port);
}

int os_udp_send(int socket, uint32_t ip, uint16_t port, const void* data, int size) {
  sockaddr_in a = make_address(ip, port);
  ssize_t sent =
      sendto(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return sent < 0 ? fail() : static_cast<int>(sent);
}

int os_udp_receive(int socket, void* buffer, int capacity, os_datagram* out) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // MSG_TRUNC makes the result the datagram's real length even when it was cut.
  ssize_t got = recvfrom(socket, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT | MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&a), &len);
  // No waiting datagram is not an error: the result is 0 and `out` stays untouched. An empty
  // datagram gives 1 with size 0.
  if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : fail();
  out->size = static_cast<int>(got);
  // With a capacity of 512, a 700-byte datagram gives size 700 and is marked truncated.
  out->truncated = got > capacity;
  out->ip = ntohl(a.sin_addr.s_addr);
  out->port = ntohs(a.sin_port);
  return 1;
}

int os_wake_open() {
  for (auto& slot : g_wake_write) {
    if (slot[0] > 0) continue;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return fail();
    slot[0] = fds[0];
    slot[1] = fds[1];
    return fds[0];
  }
  // No system call failed when all slots are taken, so the error number is set by hand.
  t_error = EMFILE;
  return -1;
}

void os_wake_signal(int wake) {
  for (auto& slot : g_wake_write) {
    if (slot[0] == wake && wake > 0) {
      char byte = 1;
      if (write(slot[1], &byte, 1) < 0) fail();
    }
  }
}

void os_wake_close(int wake) {
  for (auto& slot : g_wake_write) {
    if (slot[0] == wake && wake > 0) {
      close(slot[0]);
      close(slot[1]);
      slot[0] = slot[1] = 0;
    }
  }
}

int os_udp_wait_readable(const int* sockets, int count, int wake) {
  constexpr int MAX_POLLED = 8;
  pollfd fds[MAX_POLLED + 1];
  int n = 0;
  for (int i = 0; i < count && n < MAX_POLLED; ++i) {
    if (sockets[i] >= 0) fds[n++] = pollfd{sockets[i], POLLIN, 0};
  }
  // Negative sockets are left out, so the wake entry's place varies: for sockets {5, -1, 7} it is
  // 2.
  int wake_index = n;
  if (wake >= 0) fds[n++] = pollfd{wake, POLLIN, 0};
  for (;;) {
    int ready = poll(fds, static_cast<nfds_t>(n), -1);
    // A signal that interrupts poll does not end the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return fail();
    // The wake channel wins when sockets are ready as well.
    if (wake >= 0 && (fds[wake_index].revents & POLLIN)) return 0;
    return 1;
  }
}

int os_net_error() { return t_error; }
