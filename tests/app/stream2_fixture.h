#pragma once
// Streaming tests: a scratch data folder, containers written by our own writer with a byte
// pattern that the load callback checks, and a pump that waits on the devices instead of sleeping.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/stream2.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "tests/base/scratch_dir.h"

namespace stream2_test {

constexpr int CHUNK_TYPE = 2;  // ".cchk_pc"/".gchk_pc"

// The byte at `i` of a part: a function of the part's name, so misplaced bytes show.
inline uint8_t pattern(const std::string& name, size_t i) {
  return static_cast<uint8_t>(name.size() * 31 + name.back() * 7 + i * 13);
}

inline std::vector<uint8_t> part_bytes(const std::string& name, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = pattern(name, i);
  return bytes;
}

struct prim_sizes {
  std::string name;
  size_t cpu_size;
  size_t gpu_size;
};

struct callback_log {
  int loads = 0;
  int unloads = 0;
  int bad_bytes = 0;
  std::vector<std::string> loaded;  // prim names in load order
};

inline callback_log g_log;

inline bool check_part(const std::string& name, const void* block, uint32_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  if (size && reinterpret_cast<uintptr_t>(block) % 16 != 0) return false;
  for (uint32_t i = 0; i < size; ++i) {
    if (bytes[i] != pattern(name, i)) return false;
  }
  return true;
}

inline bool load_chunk(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void* gpu,
                       uint32_t gpu_size) {
  ++g_log.loads;
  g_log.loaded.push_back(name);
  std::string gpu_name = std::string(name).substr(0, strlen(name) - 8) + ".gchk_pc";
  if (!check_part(name, cpu, cpu_size) || !check_part(gpu_name, gpu, gpu_size)) ++g_log.bad_bytes;
  return true;
}

inline void unload_chunk(const char*, stream2_container*) { ++g_log.unloads; }

struct stream2_fixture : testing::Test {
  scratch_dir dir;

  void SetUp() override {
    g_log = callback_log{};
    cf_init(dir.path.c_str());
    stream2_shutdown();
    ASSERT_TRUE(stream2_init(true));
    const stream2_ext_pair pairs[] = {{".cchk_pc", ".gchk_pc"}};
    ASSERT_TRUE(stream_type_register(CHUNK_TYPE, "Chunks", 16, 16, load_chunk, unload_chunk, pairs, 1));
  }
  void TearDown() override {
    stream2_shutdown();
    cf_shutdown();
  }

  void put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    put(name, std::string(bytes.begin(), bytes.end()));
  }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(dir.path + name, std::ios::binary) << text;
  }

  // The bytes of a container of chunk prims "<name>_<i>.cchk_pc" (GPU sides patterned by ".gchk_pc" names).
  static std::vector<uint8_t> container_bytes(const std::string& name, const std::vector<prim_sizes>& prims_wanted) {
    std::vector<std::vector<uint8_t>> parts;
    std::vector<stream2_file_prim> prims;
    for (const prim_sizes& s : prims_wanted) {
      std::string stem = s.name.substr(0, s.name.size() - 8);
      parts.push_back(part_bytes(s.name, s.cpu_size));
      parts.push_back(part_bytes(stem + ".gchk_pc", s.gpu_size));
    }
    for (size_t i = 0; i < prims_wanted.size(); ++i) {
      prims.push_back({prims_wanted[i].name.c_str(), CHUNK_TYPE, parts[i * 2].data(), prims_wanted[i].cpu_size,
                       parts[i * 2 + 1].data(), prims_wanted[i].gpu_size});
    }
    memory_sink sink;
    EXPECT_TRUE(stream2_file_write(sink, prims.data(), static_cast<int>(prims.size()))) << name;
    return sink.bytes();
  }

  // Writes "<name>.str2_pc" and names it.
  stream2_container* make(const std::string& name, const std::vector<prim_sizes>& prims_wanted,
                          stream2_allocator* allocator = nullptr, int category = 15) {
    put(name + ".str2_pc", container_bytes(name, prims_wanted));
    return stream2_container_add(name.c_str(), category, allocator);
  }

  // Pumps until `done` holds, waiting on the devices between pumps.
  template <typename F>
  static bool pump_until(F done) {
    for (int i = 0; i < 2000; ++i) {
      stream2_pump();
      if (done()) return true;
      stream2_devices_wait_any(50);
    }
    return false;
  }
};

}  // namespace stream2_test
