#include "multi/multi_send.h"

#include <algorithm>
#include <cstring>

namespace {
multi_sent_message g_sent[MULTI_SENT_RECORDS];
int g_sent_count = 0;
}  // namespace

void multi_send_reliable_to_all(const uint8_t* bytes, int count) {
  if (!bytes || count <= 0) return;
  multi_sent_message& record = g_sent[g_sent_count % MULTI_SENT_RECORDS];
  record.count = std::min(count, MULTI_SENT_BYTES_MAX);
  std::memcpy(record.bytes, bytes, static_cast<size_t>(record.count));
  ++g_sent_count;
}

int multi_sent_count() { return g_sent_count; }

const multi_sent_message* multi_sent_at(int index) {
  if (index < 0 || index >= g_sent_count || index < g_sent_count - MULTI_SENT_RECORDS) return nullptr;
  return &g_sent[index % MULTI_SENT_RECORDS];
}

void multi_sent_clear() { g_sent_count = 0; }
