#pragma once
// Address space reserved first and committed page by page (the platform's VirtualAlloc pattern).

#include <cstddef>

size_t os_memory_page_size();
// Reserves `size` bytes of address space with no access; null on failure.
void* os_memory_reserve(size_t size);
// Makes [address, address + size) readable and writable; fresh pages read as zero.
bool os_memory_commit(void* address, size_t size);
// Gives the pages back to the system and removes access; they read as zero when committed again.
bool os_memory_decommit(void* address, size_t size);
void os_memory_release(void* address, size_t size);
