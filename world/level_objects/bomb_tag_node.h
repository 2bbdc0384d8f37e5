#pragma once
// Bomb tag nodes ("object_bftp_node", type 49, pool 128): the tag-collecting game. Tags lie around
// the world; every third tag found enables the bomb spot of the tag's pair number, where a bomb
// item appears; driving a car over the bomb loads it into the car. Each pair number is also the
// handbook entry the find unlocks.

#include <cstdint>

#include "world/object.h"

constexpr uint8_t BFTP_NODE_TYPE = 49;
constexpr uint16_t BFTP_NODE_CAPACITY = 128;
constexpr uint8_t BFTP_COLLECTED = 0x1;
constexpr uint8_t BFTP_ENABLED_BOMB = 0x2;
constexpr float BFTP_TAG_RADIUS_SQUARED = 2.25f;
constexpr float BFTP_BOMB_RADIUS_SQUARED = 25.0f;
constexpr int32_t BFTP_MAP_ICON_KIND = 48;
constexpr int BFTP_TAG_STAT = 59;
constexpr float BFTP_MESSAGE_SECONDS = 4.0f;
constexpr char BFTP_BOMB_ITEM[] = "bftp_bomb";
constexpr char BFTP_LIGHT_EFFECT[] = "wep_remote_charge_light_a";
constexpr char BFTP_LIGHT_TAG[] = "blinking_light";

class object_bftp_node : public object {
 public:
  const char* get_class_name() override { return "object_bftp_node"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override;
  bool stream_in_out(bool in) override;
  void release() override;

  object_handle light = OBJECT_HANDLE_NONE;
  bool tag_node = false;
  int32_t pair_number = 0;
  object_handle bomb = OBJECT_HANDLE_NONE;
  uint8_t flags = 0;
  bool on_map = false;
};

object_bftp_node* bftp_node_from_object(object* o);

// The pair whose bomb the player carries, -1 none.
int32_t bftp_armed_pair();
void bftp_set_armed_pair(int32_t pair);

object_bftp_node* bftp_node_find_bomb_spot(int32_t pair_number);
object_bftp_node* bftp_node_find_by_bomb(object_handle bomb);
int bftp_node_count_found_tags();
void bftp_node_show_on_map(object_bftp_node* node);
object_handle bftp_node_spawn_bomb(object_bftp_node* node);
void bftp_node_enable_bomb(object_bftp_node* node);
void bftp_node_reset(object_bftp_node* node);
void bftp_node_enable_pair_bomb(object_bftp_node* tag);
void bftp_node_mark_collected(object_bftp_node* node);
void bftp_node_on_tag_found(object_handle player, object_bftp_node* node);
// The bomb's pick-up (its touch script): true when the bomb was loaded into the player's car.
bool bftp_node_on_bomb_picked_up(object_handle player, object_handle bomb);
// The per-frame pass, from the player's update.
void bftp_nodes_update();

// The reader without a world object (the zone-stream harness): a sum of what was read.
uint32_t bftp_node_block_check(const prop_block* block);

bool bftp_node_class_install();
