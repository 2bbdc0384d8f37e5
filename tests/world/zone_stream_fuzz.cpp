/*
 * Runs arbitrary bytes through zone_stream_read and, when they are accepted, reads the view back:
 * the handle list, the records in order, each record's properties through the level objects' own
 * block readers, and the handle index. The results go into one wrapping uint32_t sum that decides
 * the return value, so the calls cannot be optimised away. No value is compared with an expected
 * one; what is exercised is that an image which passed the reader's checks can be walked to its
 * end. Refused bytes end the run at once with 0.
 */
#include "tests/world/zone_stream_fuzz.h"

#include "world/level_objects/action_node.h"
#include "world/level_objects/activity_nodes.h"
#include "world/level_objects/ambient_behavior_region.h"
#include "world/level_objects/ambush_region.h"
#include "world/level_objects/bomb_tag_node.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/constraint.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/debris.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/placed_light.h"
#include "world/level_objects/restricted_area.h"
#include "world/level_objects/safehouse.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/spawn_region.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/start_nodes.h"
#include "world/level_objects/trigger_region.h"
#include "world/level_objects/upgrade_node.h"
#include "world/prop_keys.h"
#include "world/zone_stream.h"

namespace {

// Names the road in a refusal's reason.
class generic_probe : public object {
 public:
  const char* get_class_name() override { return "fuzz"; }
  // The one instance is a function-local static, so there is nothing to free.
  void release() override {}
};

// What the level objects' readers take from a record's block before they touch the world.
uint32_t level_object_reads(const prop_block* block) {
  uint32_t sum = 0;
  constraint_template t;
  constraint_template_init(&t);
  // Accepting and refusing add different non-zero amounts, so the verdict itself reaches the sum.
  if (property_block_get_constraint_template(block, &t)) sum += constraint_template_check(t) ? 1 : 2;
  for (const prop_key* key : {&pk_host_handle, &pk_child_handle, &pk_host_index, &pk_child_hk_alt_index}) {
    int32_t value = -1;
    // The cast keeps the addition unsigned, where wrapping is defined; a plain int32_t total could
    // overflow.
    if (level_object_read_i32(block, *key, &value)) sum += static_cast<uint32_t>(value);
  }
  sum += debris_record_waiting(block) ? 1 : 0;  // a file never names a waiting record
  static generic_probe named;
  sum += path_road_block_check(block, &named) ? 1 : 2;
  sum += navpoint_block_check(block);
  object_handle start = OBJECT_HANDLE_NONE;
  uint32_t flags = 0;
  if (patrol_block_read(block, &start, &flags)) sum += start + flags;
  sum += cover_node_block_check(block) + guard_node_block_check(block) + action_node_block_check(block);
  sum += static_cast<uint32_t>(restricted_area_block_check(block) + ambush_region_block_check(block));
  sum += bounding_box_block_check(block) + static_cast<uint32_t>(dummy_block_check(block)) +
         placed_light_block_check(block);
  sum += activity_nodes_block_check(block) + bftp_node_block_check(block) + start_nodes_block_check(block);
  sum += squad_block_check(block) + spawn_node_block_check(block);
  sum += static_cast<uint32_t>(spawn_region_block_check(block) + trigger_region_block_check(block) +
                               upgrade_node_block_check(block));
  sum += ambient_behavior_region_block_check(block);
  sum += safehouse_block_check(block);
  return sum;
}

}  // namespace

int zone_stream_fuzz_one(const uint8_t* data, size_t size) {
  zone_stream_view view;
  if (!zone_stream_read(&view, data, size, "fuzz")) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < view.handle_count; ++i) sum += zone_stream_handle(&view, i);
  // Both are cursors that zone_stream_next advances, so they start at 0 and must not be changed
  // inside the loop.
  uint32_t offset = 0, index = 0;
  zone_object_record record;
  while (zone_stream_next(&view, &offset, &index, &record)) {
    sum += record.class_id + record.properties.count + level_object_reads(&record.properties);
    // The result is 64 bits wide so that -1 can mean "not found" beside any 32-bit offset, and it
    // must be tested before it is narrowed.
    int64_t at = zone_stream_index_find(&view, record.handle);
    zone_object_record found;
    // An offset that came from the index is used to read a record directly, a second way in
    // besides the sequential walk.
    if (at >= 0 && zone_stream_record_at(&view, static_cast<uint32_t>(at), &found)) sum += found.handle;
  }
  zone_index_stats stats = zone_stream_index_stats(&view);
  sum += stats.entries + stats.longest_chain;
  return sum == 0xffffffffu;  // keeps the reads
}
