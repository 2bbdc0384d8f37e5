// zvktool str2: builds and lists ".str2_pc" stream containers.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/stream2_file.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "platform/os_file.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

namespace {

const char* const USAGE = "usage: zvktool str2 create OUT.str2_pc FILE... | str2 list FILE";

int usage() {
  fprintf(stderr, "%s\n", USAGE);
  return 2;
}

int fail(const char* what) {
  fprintf(stderr, "zvktool str2: %s: %s\n", what, thread_scratch_text());
  return 1;
}

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

struct prim_files {
  std::string name;  // the CPU-side file's name
  uint8_t type = 0;
  std::vector<uint8_t> cpu, gpu;
};

// Finds or adds the prim a file belongs to; a GPU-side file joins the prim of its CPU-side partner.
prim_files* prim_for(std::vector<prim_files>& prims, const std::string& name, uint8_t type) {
  for (prim_files& p : prims) {
    if (strcasecmp(p.name.c_str(), name.c_str()) == 0) return &p;
  }
  prims.push_back(prim_files{name, type, {}, {}});
  return &prims.back();
}

int create(int argc, char** argv) {
  std::vector<prim_files> prims;
  for (int i = 1; i < argc; ++i) {
    uint8_t type = 0;
    bool gpu = false;
    const char* name = base_name(argv[i]);
    if (!stream2_extension_type(name, &type, &gpu)) {
      msg_set("unknown asset kind (extension)");
      return fail(argv[i]);
    }
    char cpu_name[STREAM2_NAME_SIZE];
    if (gpu && !stream2_cpu_partner_name(name, cpu_name, sizeof cpu_name)) {
      msg_set("name too long");
      return fail(argv[i]);
    }
    prim_files* p = prim_for(prims, gpu ? cpu_name : name, type);
    std::vector<uint8_t>& side = gpu ? p->gpu : p->cpu;
    if (!side.empty()) {
      msg_set("given twice");
      return fail(argv[i]);
    }
    if (!read_whole_file(argv[i], side)) return fail(argv[i]);
  }
  std::vector<stream2_file_prim> out;
  for (const prim_files& p : prims) {
    out.push_back({p.name.c_str(), p.type, p.cpu.data(), p.cpu.size(), p.gpu.data(), p.gpu.size()});
  }
  memory_sink sink;
  if (!stream2_file_write(sink, out.data(), static_cast<int>(out.size()))) return fail(argv[0]);
  if (!write_whole_file(argv[0], sink.bytes())) return fail(argv[0]);
  printf("%s: %zu prims, %zu bytes\n", argv[0], out.size(), sink.bytes().size());
  return 0;
}

int list(const char* path) {
  std::string full = path;
  char cwd[OS_PATH_SIZE];
  if (path[0] != '/') full = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
  cfile* file = cf_open(full.c_str(), "rb");
  if (!file) return fail(path);
  std::vector<stream2_file_entry> entries;
  bool ok = stream2_file_read_directory(file, path, &entries);
  cf_close(file);
  if (!ok) return fail(path);
  printf("%zu prims\n", entries.size());
  for (const stream2_file_entry& e : entries) {
    printf("%s type %u cpu %u gpu %u\n", e.name, e.stream_type, e.cpu_size, e.gpu_size);
  }
  return 0;
}

}  // namespace

int tool_str2_main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[0], "create") == 0) return create(argc - 1, argv + 1);
  if (argc == 2 && strcmp(argv[0], "list") == 0) return list(argv[1]);
  return usage();
}
