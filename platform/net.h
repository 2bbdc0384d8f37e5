#pragma once
// UDP sockets over POSIX. Addresses are IPv4 in host byte order; ports in host order.

#include <cstdint>

constexpr uint32_t OS_IP_ANY = 0;
constexpr uint32_t OS_IP_LOOPBACK = 0x7F000001;
constexpr uint32_t OS_IP_BROADCAST = 0xFFFFFFFF;

// Opens a non-blocking datagram socket bound to (ip, port), port 0 = any free port, with
// broadcasts allowed. Returns the socket or -1 (os_net_error() holds the error number).
int os_udp_open(uint32_t bind_ip, uint16_t port);
void os_udp_close(int socket);
// The port a socket is bound to (0 on failure).
uint16_t os_udp_local_port(int socket);
// Sends one datagram; bytes sent or -1.
int os_udp_send(int socket, uint32_t ip, uint16_t port, const void* data, int size);

// One datagram taken off a socket. `size` is the datagram's full length even when it did not
// fit the buffer (then only `capacity` bytes were copied and `truncated` is set).
struct os_datagram {
  int size;
  bool truncated;
  uint32_t ip;
  uint16_t port;
};
// Takes one waiting datagram without blocking: 1 taken, 0 none waiting, -1 error.
int os_udp_receive(int socket, void* buffer, int capacity, os_datagram* out);

// A wake-up channel that ends a wait from another thread.
int os_wake_open();
void os_wake_signal(int wake);
void os_wake_close(int wake);
// Blocks until one of the sockets is readable (1) or the wake channel was signalled (0);
// -1 on error. Negative sockets are ignored.
int os_udp_wait_readable(const int* sockets, int count, int wake);

// The error number of the last failing call on this thread.
int os_net_error();
