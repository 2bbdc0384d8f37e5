#pragma once
// The argument memory: one bump pool holding the argument arrays, copied strings and object lists
// of every loaded script. It is only given back by marks (a managed group's, the level's end).
// Values keep offsets into it (never pointers squeezed into a 32-bit word): offset + 1, 0 for none.

#include <cstddef>
#include <cstdint>

class static_mempool_base;
class script_node;

constexpr size_t SCRIPT_ARGUMENT_MEMORY_SIZE = 1u << 20;

static_mempool_base& script_argument_memory();
// A zeroed block of the memory, null (with a reason) when it is exhausted.
void* script_memory_take(size_t size, size_t alignment);
// A copy of the text (an empty one for null), null when the memory is exhausted.
char* script_strdup(const char* text);
// A zeroed, null-terminated array of `count` + 1 node pointers, null when exhausted.
script_node** script_argument_array(int count);
// The word that names a block of the memory (0 for null or an address outside it) and back.
uint32_t script_memory_word(const void* address);
void* script_memory_at(uint32_t word);
