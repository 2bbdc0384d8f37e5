#pragma once
// The UDP socket layer: a game socket and a secure socket, a send filter every datagram passes
// through, and a receive ring that a worker fills and the network tick drains. Datagrams are
// limited to 1024 bytes; larger or truncated ones from the network are dropped.

#include <cstdint>

constexpr int PSNET_MAX_PACKET = 1024;
// The send filter's output may be two bytes longer than its input.
constexpr int PSNET_FILTER_BUFFER = 1026;
constexpr int PSNET_RING_SIZE = 64;
constexpr uint32_t PSNET_BROADCAST = 0xFFFFFFFF;

// A network address: IPv4 in host byte order and a port.
struct psnet_address {
  uint32_t ip;
  uint16_t port;
};

// Rewrites a datagram into `out` (PSNET_FILTER_BUFFER bytes) and sets `out_size`; false refuses it.
using psnet_send_filter = bool (*)(const uint8_t* data, int size, uint8_t* out, int* out_size);

class mempool;

// Opens the game socket and the secure socket (ports below 1000 are raised to 1001 and 1000).
// False without sockets on failure. The pool is accepted for the callers' sake.
bool psnet_startup(mempool* pool, uint16_t secure_port, uint16_t game_port);
// Where sockets bind (default any address) and where broadcasts go (default 255.255.255.255);
// set before startup.
void psnet_set_bind_address(uint32_t ip);
void psnet_set_broadcast_target(uint32_t ip);
// Sends one datagram; `to.ip` PSNET_BROADCAST goes to the broadcast target. Bytes handed to the
// socket, 0 when nothing was sent.
int psnet_send(const psnet_address& to, const void* data, int size);
void psnet_set_send_filter(psnet_send_filter filter);
// Reads every waiting datagram into the receive ring (call with the network mutex held).
void psnet_process_incoming();
// Takes the next datagram (`data` holds PSNET_MAX_PACKET bytes); its length, 0 when none.
int psnet_receive(uint8_t* data, psnet_address* from);
// Blocks until a socket is readable (1) or the sockets were closed (0); -1 on error.
int psnet_wait_readable();
// Closes the sockets and wakes a waiting worker.
void psnet_close_sockets();
// Stops the layer: drops queued datagrams and the filter.
void psnet_shutdown();
uint16_t psnet_port();
uint16_t psnet_secure_port();
