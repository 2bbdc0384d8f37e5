/*
 * Hands out zeroed blocks from one shared pool and translates between block addresses and the
 * 32-bit words that script values store. Text copies and node arrays both go through
 * script_memory_take, so they share its zero fill and its message on exhaustion.
 */
#include "script/script_memory.h"

#include <cstring>

#include "base/mempool.h"
#include "base/message.h"

static_mempool_base& script_argument_memory() {
  static static_mempool pool(SCRIPT_ARGUMENT_MEMORY_SIZE, "script arguments");
  return pool;
}

void* script_memory_take(size_t size, size_t alignment) {
  void* block = script_argument_memory().allocate(size, alignment);
  if (!block) {
    msg_set("the script argument memory of %zu bytes is exhausted", SCRIPT_ARGUMENT_MEMORY_SIZE);
    return nullptr;
  }
  std::memset(block, 0, size);
  return block;
}

char* script_strdup(const char* text) {
  if (!text) text = "";
  size_t length = std::strlen(text);
  char* copy = static_cast<char*>(script_memory_take(length + 1, 1));
  // The end character is not copied: the block is one byte longer and already zero.
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

script_node** script_argument_array(int count) {
  if (count < 0) return nullptr;
  return static_cast<script_node**>(
      script_memory_take(sizeof(script_node*) * (static_cast<size_t>(count) + 1), alignof(script_node*)));
}

uint32_t script_memory_word(const void* address) {
  const static_mempool_base& pool = script_argument_memory();
  if (!address || !pool.contains(address)) return 0;
  // The pool's first byte gives word 1 and offset 64 gives 65, which script_memory_at turns back
  // into offset 64.
  return static_cast<uint32_t>(static_cast<const uint8_t*>(address) - pool.start()) + 1;
}

void* script_memory_at(uint32_t word) {
  const static_mempool_base& pool = script_argument_memory();
  if (word == 0 || word > pool.size()) return nullptr;
  return pool.start() + (word - 1);
}
