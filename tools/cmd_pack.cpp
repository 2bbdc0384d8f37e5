// zvktool pack: builds, lists and unpacks package archives.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "platform/os_file.h"
#include "tools/tool_commands.h"

namespace {

const char* const USAGE =
    "usage: zvktool pack create ARCHIVE DIR [--compress] [--compress-block] | pack list ARCHIVE | "
    "pack extract ARCHIVE DIR";

int usage() {
  fprintf(stderr, "%s\n", USAGE);
  return 2;
}

int fail(const char* what) {
  fprintf(stderr, "zvktool pack: %s: %s\n", what, thread_scratch_text());
  return 1;
}

// The file layer takes absolute paths outside its data folders.
std::string absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[OS_PATH_SIZE];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

struct walk {
  std::string root;
  std::vector<std::string> names;  // relative, '/' separators
};

// One folder being listed: the walk and the folder's path relative to the root.
struct walk_folder {
  walk* w;
  std::string relative;
};

bool visit(const char* name, bool is_dir, void* context);

void list_tree(walk* w, const std::string& relative) {
  walk_folder here{w, relative};
  std::string path = relative.empty() ? w->root : w->root + "/" + relative;
  os_list_dir(path.c_str(), visit, &here);
}

bool visit(const char* name, bool is_dir, void* context) {
  walk_folder* here = static_cast<walk_folder*>(context);
  std::string relative = here->relative.empty() ? name : here->relative + "/" + name;
  if (is_dir) list_tree(here->w, relative);
  else here->w->names.push_back(relative);
  return true;
}

bool read_loose(const std::string& path, std::vector<uint8_t>* out) {
  cfile* f = cf_open(path.c_str(), "rb");
  if (!f) return false;
  out->resize(cf_get_size(f));
  bool ok = cf_read(out->data(), out->size(), f) == out->size();
  cf_close(f);
  return ok;
}

int create(int argc, char** argv) {
  uint32_t flags = 0;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--compress") == 0) flags |= PACKFILE_WRITE_COMPRESS_ENTRIES;
    else if (strcmp(argv[i], "--compress-block") == 0) flags |= PACKFILE_WRITE_COMPRESS_BLOCK;
    else return usage();
  }
  walk w{absolute(argv[1]), {}};
  os_path_info info;
  if (!os_path_stat(w.root.c_str(), &info) || !info.is_dir) {
    fprintf(stderr, "zvktool pack: \"%s\" is not a folder\n", argv[1]);
    return 1;
  }
  list_tree(&w, "");
  std::sort(w.names.begin(), w.names.end());
  std::vector<std::vector<uint8_t>> contents(w.names.size());
  std::vector<packfile_input> inputs(w.names.size());
  for (size_t i = 0; i < w.names.size(); ++i) {
    if (!read_loose(w.root + "/" + w.names[i], &contents[i])) return fail(w.names[i].c_str());
    if (contents[i].size() > UINT32_MAX) {
      fprintf(stderr, "zvktool pack: \"%s\" is larger than 4 GB\n", w.names[i].c_str());
      return 1;
    }
    inputs[i] = {w.names[i].c_str(), contents[i].data(), static_cast<uint32_t>(contents[i].size())};
  }
  cfile* out = cf_open(absolute(argv[0]).c_str(), "wb");
  if (!out) return fail(argv[0]);
  bool written = packfile_write(*out, inputs.data(), static_cast<uint32_t>(inputs.size()), flags);
  bool closed = cf_close(out);
  return written && closed ? 0 : fail(argv[0]);
}

int list(packfile* archive) {
  printf("%10s %10s %s %s\n", "size", "stored", "z", "name");
  for (uint32_t i = 0, n = packfile_entry_count(archive); i < n; ++i) {
    const packfile_entry* e = packfile_entry_at(archive, i);
    bool packed = e->flags & PACKFILE_ENTRY_COMPRESSED;
    printf("%10u %10u %s %s\n", e->size, e->stored_size, packed ? "z" : "-", e->name);
  }
  return 0;
}

// Creates the folders of `relative` under `root`; names were checked safe when the archive mounted.
bool make_parents(const std::string& root, const std::string& relative) {
  if (!os_make_dir(root.c_str())) return false;
  for (size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1)) {
    if (!os_make_dir((root + "/" + relative.substr(0, at)).c_str())) return false;
  }
  return true;
}

int extract(packfile* archive, const char* target) {
  std::string root = absolute(target);
  for (uint32_t i = 0, n = packfile_entry_count(archive); i < n; ++i) {
    std::string relative = packfile_entry_at(archive, i)->name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!make_parents(root, relative)) {
      fprintf(stderr, "zvktool pack: cannot create the folders of \"%s\"\n", relative.c_str());
      return 1;
    }
    cfile* in = cf_open_entry(archive, i);
    if (!in) return fail(relative.c_str());
    cfile* out = cf_open((root + "/" + relative).c_str(), "wb");
    bool ok = out && cf_write(cf_current_pointer(in), cf_get_size(in), out) == cf_get_size(in);
    ok = cf_close(out) && ok;
    cf_close(in);
    if (!ok) return fail(relative.c_str());
  }
  return 0;
}

}  // namespace

int tool_pack_main(int argc, char** argv) {
  if (argc < 1) return usage();
  std::string verb = argv[0];
  if (verb == "create" && argc >= 3) return create(argc - 1, argv + 1);
  bool reads = (verb == "list" && argc == 2) || (verb == "extract" && argc == 3);
  if (!reads) return usage();
  packfile* archive = packfile_mount(absolute(argv[1]).c_str(), PACKFILE_GROUP_MAIN, PACKFILE_VERIFY);
  if (!archive) return fail("cannot mount");
  int rc = verb == "list" ? list(archive) : extract(archive, argv[2]);
  packfile_unmount(archive);
  return rc;
}
