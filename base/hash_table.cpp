/*
 * Thin functions that empty a handle set and look up slots.
 */
#include "base/hash_table.h"

void item_handle_list_init(item_handle_list* list) { list->clear(); }

uint32_t handle_list_find(const item_handle_list* list, uint32_t handle) { return list->find_slot(handle); }
