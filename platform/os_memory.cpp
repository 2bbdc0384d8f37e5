/*
 * Reserves address space with mmap and opens or closes access to ranges of it with mprotect.
 */
#include "platform/os_memory.h"

#include <sys/mman.h>
#include <unistd.h>

size_t os_memory_page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void* os_memory_reserve(size_t size) {
  void* address = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return address == MAP_FAILED ? nullptr : address;
}

bool os_memory_commit(void* address, size_t size) { return mprotect(address, size, PROT_READ | PROT_WRITE) == 0; }

bool os_memory_decommit(void* address, size_t size) {
  // MADV_DONTNEED drops the contents of the private pages; removing access alone would keep their
  // memory in use.
  return madvise(address, size, MADV_DONTNEED) == 0 && mprotect(address, size, PROT_NONE) == 0;
}

void os_memory_release(void* address, size_t size) {
  if (address) munmap(address, size);
}
