/*
 * Installs both character pools; if the npc one fails, player is not tried.
 */
#include "characters/human_classes.h"

#include "characters/npc.h"
#include "characters/player_pool.h"
#include "world/object_classes.h"

bool human_classes_install() { return npc_class_install() && world_class_pool_install("player", player_pool_class()); }
