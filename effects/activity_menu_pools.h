#pragma once
// Pools of the activity menus: 9 menu records of 520 bytes, 160 entries of 12 bytes and the
// string pool "act_mis_menu" of 6656 bytes. Their records belong to the activity framework.

#include "base/locked_pool.h"
#include "base/string_pool.h"

constexpr int ACTIVITY_MENUS = 9;
constexpr int ACTIVITY_MENU_BYTES = 520;
constexpr int ACTIVITY_MENU_ENTRIES = 160;
constexpr int ACTIVITY_MENU_ENTRY_BYTES = 12;
constexpr int ACTIVITY_MENU_STRINGS = 6656;

locked_pool& activity_menu_pool();
locked_pool& activity_menu_entry_pool();
string_pool& activity_menu_strings();
// Frees every record of both pools and empties the string pool.
void activity_menu_pools_reset();
