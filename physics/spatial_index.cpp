#include "physics/spatial_index.h"

#include "base/message.h"

struct spatial_entry {
  int unused;
};

namespace {

spatial_entry g_indexed = {0};

}  // namespace

bool spatial_index_init(int, int, int, int) { return true; }

spatial_entry* spatial_index_insert(int partition, object*, const vector3&, const vector3&, uint32_t) {
  if (partition < 0 || partition >= SPATIAL_PARTITION_COUNT) {
    msg_set("spatial index: no partition %d", partition);
    return nullptr;
  }
  return &g_indexed;
}

bool spatial_index_move(spatial_entry*, const vector3&, const vector3&) { return true; }

void spatial_index_set_flags(spatial_entry*, uint32_t) {}

void spatial_index_remove(spatial_entry*) {}

int spatial_entry_group_type(const spatial_entry*) { return SPATIAL_GROUP_NONE; }

void spatial_group_set_type(spatial_entry*, int) {}
