// zvktool str2: builds and lists ".str2_pc" stream containers.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/stream2_file.h"
#include "app/stream2_manifest.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Packs asset files into stream containers, writes package manifests and lists either kind. Both
// writers collect their arguments into records, serialise them into a memory_sink and only then
// write the output, so a refused argument leaves no new file. The known extensions decide the
// stream type and side of an asset. Reasons for failure travel in the thread's scratch text: one
// step sets it and fail prints it, so no call that may change it belongs in between.
const char TOOL_STR2_HELP[] =
    "usage: zvktool str2 create OUT.str2_pc FILE...\n"
    "       zvktool str2 manifest OUT.asm_pc NAME=CATEGORY FILE[:wait]... [NAME=CATEGORY FILE[:wait]...]...\n"
    "       zvktool str2 list FILE\n"
    "  create    packs asset files into a stream container: each file's extension gives its\n"
    "            stream type and side; a GPU-side file joins the prim of its CPU-side partner\n"
    "  manifest  writes a package manifest: NAME=CATEGORY (1 to 254) starts a container, the\n"
    "            names after it are its files (names inside the game's data, not paths);\n"
    "            \":wait\" makes callers wait for that container\n"
    "  list      prints the prims of a container, or the containers of a manifest (.asm_pc)\n"
    "Layouts: docs/formats.md (\"Stream containers\", \"Package manifests\").\n";

// Has external linkage, unlike the helpers below, so other files can call it. The loop ends when
// no entry exists at i; a kind without a GPU side leaves gpu null and shows "-".
void tool_str2_print_kinds() {
  printf("Asset kinds (CPU side, GPU side, stream type):\n");
  const char *cpu = nullptr, *gpu = nullptr;
  uint8_t type = 0;
  for (int i = 0; stream2_extension_at(i, &cpu, &gpu, &type); ++i)
    printf("  %-14s %-14s %u\n", cpu, gpu ? gpu : "-", type);
}

namespace {

int usage(const char* reason) { return tool_usage_error("str2", reason); }

// The caller must have a reason in the scratch text already, set by msg_set or by the call that
// just failed.
int fail(const char* what) {
  fprintf(stderr, "zvktool str2: %s: %s\n", what, thread_scratch_text());
  return 1;
}

// "unknown asset kind" with the known extensions.
int unknown_kind(const char* file) {
  std::string known;
  const char *cpu = nullptr, *gpu = nullptr;
  uint8_t type = 0;
  for (int i = 0; stream2_extension_at(i, &cpu, &gpu, &type); ++i) {
    known += std::string(known.empty() ? "" : ", ") + cpu + (gpu ? std::string(" ") + gpu : "");
  }
  msg_set("unknown asset kind; the known extensions are %s", known.c_str());
  return fail(file);
}

const char* base_name(const char* path) {
  // The result points into path, so it lives only as long as path does. Without a slash the whole
  // path is the name.
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// One prim in the making. Its two sides may be filled in either order, and an empty side has
// received no bytes yet.
struct prim_files {
  std::string name;  // the CPU-side file's name
  uint8_t type = 0;
  std::vector<uint8_t> cpu, gpu;
};

// Finds or adds the prim a file belongs to; a GPU-side file joins the prim of its CPU-side partner.
prim_files* prim_for(std::vector<prim_files>& prims, const std::string& name, uint8_t type) {
  for (prim_files& p : prims) {
    // Names match without regard to case. The pointer returned here or below leads into the vector
    // and holds only until the next prim is added, so create asks again for each file.
    if (strcasecmp(p.name.c_str(), name.c_str()) == 0) return &p;
  }
  prims.push_back(prim_files{name, type, {}, {}});
  return &prims.back();
}

int create(int argc, const char* const* argv) {
  std::string out;
  if (!tool_output_path(argv[0], &out)) return tool_usage_error("str2", thread_scratch_text());
  // Every input exists before any is looked at: a missing one is a usage mistake (an output given
  // among the inputs, say).
  std::string path;
  for (int i = 1; i < argc; ++i)
    if (!tool_input_path(argv[i], TOOL_FILE, &path)) return tool_usage_error("str2", thread_scratch_text());
  std::vector<prim_files> prims;
  for (int i = 1; i < argc; ++i) {
    uint8_t type = 0;
    bool gpu = false;
    const char* name = base_name(argv[i]);
    if (!stream2_extension_type(name, &type, &gpu)) return unknown_kind(argv[i]);
    char cpu_name[STREAM2_NAME_SIZE];
    if (gpu && !stream2_cpu_partner_name(name, cpu_name, sizeof cpu_name)) {
      msg_set("name too long");
      return fail(argv[i]);
    }
    // The type is used only when this adds a prim; a second side joins with the type already
    // stored. A GPU-side file is looked up by its partner's name, so the pair meets whichever
    // comes first.
    prim_files* p = prim_for(prims, gpu ? cpu_name : name, type);
    std::vector<uint8_t>& side = gpu ? p->gpu : p->cpu;
    // Only the base name counts, so files of the same name from two directories also end up here.
    if (!side.empty()) {
      msg_set("given twice");
      return fail(argv[i]);
    }
    if (!tool_input_path(argv[i], TOOL_FILE, &path)) return tool_usage_error("str2", thread_scratch_text());
    if (!read_whole_file(path.c_str(), side)) return fail(argv[i]);
  }
  std::vector<stream2_file_prim> written;
  for (const prim_files& p : prims) {
    // These records borrow names and bytes from prims, which must stay unchanged until the
    // container is serialised.
    written.push_back({p.name.c_str(), p.type, p.cpu.data(), p.cpu.size(), p.gpu.data(), p.gpu.size()});
  }
  memory_sink sink;
  if (!stream2_file_write(sink, written.data(), static_cast<int>(written.size()))) return fail(argv[0]);
  if (!write_whole_file(out.c_str(), sink.bytes())) return tool_fail("str2", thread_scratch_text());
  printf("%s: %zu prims, %zu bytes\n", argv[0], written.size(), sink.bytes().size());
  return 0;
}

// NAME=CATEGORY begins a container; every other argument is a file of the last one, typed by its
// extension, with ":wait" when callers should wait for the container.
int manifest(int argc, const char* const* argv) {
  std::string out;
  if (!tool_output_path(argv[0], &out)) return tool_usage_error("str2", thread_scratch_text());
  package_manifest m;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    size_t equals = arg.find('=');
    // Any argument with an equals sign starts a container and is split at the first one:
    // "props=12" gives the name props and category 12.
    if (equals != std::string::npos) {
      char* end = nullptr;
      long category = strtol(arg.c_str() + equals + 1, &end, 10);
      // strtol stops at the first character it cannot use, so "12x" leaves end at the x. The ||
      // then skips the add, which therefore cannot replace this message.
      if (*end) msg_set("category is not a number");
      if (*end || !package_manifest_add_container(&m, arg.substr(0, equals).c_str(), static_cast<int>(category), 0)) {
        return fail(argv[i]);
      }
      continue;
    }
    // The size test asks for at least one character before the suffix, so a bare ":wait" is taken
    // as a name. The suffix is cut off before the lookup below, which needs the extension at the
    // end.
    bool wait = arg.size() > 5 && arg.compare(arg.size() - 5, 5, ":wait") == 0;
    if (wait) arg.resize(arg.size() - 5);
    uint8_t type = 0;
    bool gpu = false;
    // A GPU-side extension is known to the lookup but refused all the same: a manifest names the
    // CPU-side file only.
    if (!stream2_extension_type(arg.c_str(), &type, &gpu) || gpu) {
      msg_set("not a known CPU-side asset");
      return fail(argv[i]);
    }
    if (!package_manifest_add_file(&m, arg.c_str(), type, wait ? PACKAGE_FILE_WAIT : 0)) return fail(argv[i]);
  }
  memory_sink sink;
  if (!package_manifest_write(sink, m)) return fail(argv[0]);
  if (!write_whole_file(out.c_str(), sink.bytes())) return tool_fail("str2", thread_scratch_text());
  printf("%s: %zu containers, %zu files\n", argv[0], m.containers.size(), m.files.size());
  return 0;
}

int list_manifest(cfile* file, const char* path) {
  package_manifest m;
  // The reader's reason names the file already.
  if (!package_manifest_read(file, path, &m)) return tool_fail("str2", thread_scratch_text());
  printf("%zu containers\n", m.containers.size());
  for (const package_container& c : m.containers) {
    printf("%s category %u flags %u\n", c.name, c.category, c.flags);
    // The files of a container are a run in the manifest's shared list: first_file 3 with
    // file_count 2 means entries 3 and 4.
    for (uint32_t f = c.first_file; f < c.first_file + c.file_count; ++f) {
      printf("  %s type %u%s\n", m.files[f].name, m.files[f].stream_type,
             m.files[f].flags & PACKAGE_FILE_WAIT ? " wait" : "");
    }
  }
  return 0;
}

int list_container(cfile* file, const char* path) {
  std::vector<stream2_file_entry> entries;
  if (!stream2_file_read_directory(file, path, &entries)) return tool_fail("str2", thread_scratch_text());
  printf("%zu prims\n", entries.size());
  for (const stream2_file_entry& e : entries) {
    printf("%s type %u cpu %u gpu %u\n", e.name, e.stream_type, e.cpu_size, e.gpu_size);
  }
  return 0;
}

int list(const char* path) {
  std::string full;
  if (!tool_input_path(path, TOOL_FILE, &full)) return tool_usage_error("str2", thread_scratch_text());
  cfile* file = cf_open(full.c_str(), "rb");
  if (!file) return fail(path);
  const char* dot = strrchr(path, '.');
  // The extension alone picks the reader, without regard to case. Any other name, even one with no
  // dot, is read as a container.
  bool is_manifest = dot && strcasecmp(dot, PACKAGE_MANIFEST_EXTENSION) == 0;
  int code = is_manifest ? list_manifest(file, path) : list_container(file, path);
  // Closed here for both readers, whichever code they return.
  cf_close(file);
  return code;
}

}  // namespace

int tool_str2_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return usage(thread_scratch_text());
  const std::vector<const char*>& words = args.words;
  int count = static_cast<int>(words.size());
  const char* verb = count ? words[0] : "";
  // The verb is cut off, so argv[0] is the output in create and manifest. Three words guarantee an
  // output and at least one input.
  if (count >= 3 && strcmp(verb, "create") == 0) return create(count - 1, words.data() + 1);
  if (count >= 3 && strcmp(verb, "manifest") == 0) return manifest(count - 1, words.data() + 1);
  if (count == 2 && strcmp(verb, "list") == 0) return list(words[1]);
  return usage(
      "expected: str2 create OUT.str2_pc FILE... | str2 manifest OUT.asm_pc NAME=CATEGORY FILE... | str2 list FILE");
}
