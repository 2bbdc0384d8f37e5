#pragma once
// Restocking at an ammo box (action state 13), using an action node (action state 15), the
// holstering both need.

#include <cstdint>

#include "world/object_handle.h"

class object;
class player;
struct inventory_entry;

constexpr int PLAYER_ACTION_RESUPPLY = 13;
constexpr int PLAYER_ACTION_NODE = 15;
constexpr int32_t RESUPPLY_APPROACH_MS = 2000;
constexpr float RESUPPLY_MORALE_LOW = 0.1f;
constexpr float RESUPPLY_MORALE_SPAN = 0.75f;
constexpr uint32_t PLAYER_F2_DROP_PENDING = 0x800;
// The backpack fade's two bits of the second flag word.
constexpr uint32_t PLAYER_F2_BACKPACK_HIDING = 0x1;
constexpr uint32_t PLAYER_F2_BACKPACK_SHOWING = 0x2;
constexpr uint8_t METRICS_RESUPPLY_NODE = 0;
constexpr uint8_t METRICS_RESUPPLY_AMMO_BOX = 1;

// What the resupply asks of the weapons. The game installs them; the defaults are neutral. The
// mission scripts, the HUD and the action nodes answer through their services tables.
struct player_resupply_hooks {
  // The weapon row's "Ammo_Box_Restock" and "Max_Rounds" (0 without a row) and the weapon object's
  // current maximum (weapon_get_max_rounds).
  int32_t (*row_restock)(const inventory_entry* e);
  int32_t (*row_max_rounds)(const inventory_entry* e);
  int32_t (*max_rounds)(const inventory_entry* e);
};
player_resupply_hooks& player_resupply_hooks_get();
void player_resupply_hooks_reset();

void player_holster_weapons(player* p);
void player_unholster_weapons(player* p);
void player_end_resupply(player* p);
// The interaction action of an ammo box (kind 9).
bool player_use_ammo_box(player* p, bool execute);
void player_start_resupply(player* p, object* box);
void player_resupply_update(player* p);
// The interaction action of an action node.
bool player_use_action_node(player* p, bool execute);
void player_action_node_update(player* p);
// Ends the use of an action node (null node: none given).
void player_release_action_node(player* p, object* node);

// The worn backpack's fade with its timer: showing fades it in, hiding fades it out, each from
// `base` (the human's attached-item alpha). The alpha the backpack takes this frame; without a
// backpack both bits are cleared and `base` is answered.
float player_backpack_fade_update(player* p, float base);
// The restock's morale factor: 0.6 f + 0.4 with f = clamp((r - 0.1) / 0.75, 0, 1).
float resupply_morale_factor(float morale_fraction);
// One weapon's restock: difficulty x factor x maximum x restock / row maximum (truncated, at least
// 1), cut to the room; 0 without a restock value or a row maximum.
int32_t resupply_amount(float difficulty, float factor, int32_t max_rounds, int32_t row_restock, int32_t row_max_rounds,
                        int32_t room);
// Restocks every weapon of the inventory; the number of weapons that got rounds.
int player_resupply_restock(player* p);
