/*
 * Drops the message; neither the bytes nor the count is read.
 */
#include "multi/multi_send.h"

void multi_send_reliable_to_all(const uint8_t*, int) {}
