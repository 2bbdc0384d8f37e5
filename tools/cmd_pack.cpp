// zvktool pack: builds, lists and unpacks package archives.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/packfile_writer.h"
#include "base/whole_file.h"
#include "platform/os_file.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Packs a folder into one archive, lists an archive's entries or writes them back out as files.
// tool_pack_main checks the verb, word count and options first, since create works from a folder
// while list and extract need a mounted archive. create walks the folder, sorts the names, loads
// every file and builds the archive in memory before writing it. For the other two verbs the main
// function mounts the archive, runs the verb and unmounts it, whatever the verb returned.
const char TOOL_PACK_HELP[] =
    "usage: zvktool pack create ARCHIVE DIR [--compress | --compress-block]\n"
    "       zvktool pack list ARCHIVE\n"
    "       zvktool pack extract ARCHIVE DIR\n"
    "  create            packs every file under DIR, named by its path below DIR, in name order\n"
    "  --compress        compresses each entry on its own (zlib)\n"
    "  --compress-block  compresses all entries together as one block\n"
    "  list              prints each entry's size, stored size, compression (z) and name\n"
    "  extract           writes every entry under DIR, creating the folders it needs\n"
    "Layout: docs/formats.md (\"Package archives\").\n";

namespace {

int fail(const char* reason) { return tool_fail("pack", reason); }

struct walk {
  std::string root;
  std::vector<std::string> names;  // relative, '/' separators
};

// One folder being listed: the walk and the folder's path relative to the root.
struct walk_folder {
  // Borrowed from create, whose walk outlives the whole listing. All folders of one walk add to
  // the same names list.
  walk* w;
  std::string relative;
};

// Declared ahead because visit and list_tree call each other: a folder met by visit is listed by
// list_tree, which passes visit again.
bool visit(const char* name, bool is_dir, void* context);

// An empty relative path stands for the root itself. With root "data" and relative "a/b" the
// folder listed is "data/a/b".
void list_tree(walk* w, const std::string& relative) {
  walk_folder here{w, relative};
  std::string path = relative.empty() ? w->root : w->root + "/" + relative;
  os_list_dir(path.c_str(), visit, &here);
}

bool visit(const char* name, bool is_dir, void* context) {
  walk_folder* here = static_cast<walk_folder*>(context);
  // Directly under the root the bare name is used, so entries are called "a.txt" and not "/a.txt".
  std::string relative = here->relative.empty() ? name : here->relative + "/" + name;
  // Folders are descended into but not recorded, so an empty folder leaves no trace in the
  // archive.
  if (is_dir)
    list_tree(here->w, relative);
  else
    here->w->names.push_back(relative);
  return true;
}

int create(const tool_args& args) {
  if (args.has("--compress") && args.has("--compress-block")) {
    return tool_usage_error("pack", "--compress and --compress-block exclude each other");
  }
  uint32_t flags = 0;
  if (args.has("--compress")) flags = PACKFILE_WRITE_COMPRESS_ENTRIES;
  if (args.has("--compress-block")) flags = PACKFILE_WRITE_COMPRESS_BLOCK;
  std::string archive;
  walk w;
  if (!tool_input_path(args.words[2], TOOL_FOLDER, &w.root) || !tool_output_path(args.words[1], &archive)) {
    return tool_usage_error("pack", thread_scratch_text());
  }
  list_tree(&w, "");
  // Makes the entry order independent of the order in which the system lists folders. The
  // comparison is by byte, so "B.txt" comes before "a.txt".
  std::sort(w.names.begin(), w.names.end());
  // Both vectors get their full size here, and inputs holds raw pointers into names and contents.
  // None of those strings or buffers may change until packfile_write returns.
  std::vector<std::vector<uint8_t>> contents(w.names.size());
  std::vector<packfile_input> inputs(w.names.size());
  for (size_t i = 0; i < w.names.size(); ++i) {
    if (!read_whole_file((w.root + "/" + w.names[i]).c_str(), contents[i])) return fail(thread_scratch_text());
    // Entry sizes are 32-bit, and the cast below would wrap without this test: 4294967295 bytes
    // pass, while 4294967296 would be stored as 0.
    if (contents[i].size() > UINT32_MAX) {
      msg_set("\"%s\" is larger than 4 GB", w.names[i].c_str());
      return fail(thread_scratch_text());
    }
    inputs[i] = {w.names[i].c_str(), contents[i].data(), static_cast<uint32_t>(contents[i].size())};
  }
  // The archive is assembled in memory first, so a failure in packfile_write ends the command
  // before the output file is written.
  memory_sink image;
  if (!packfile_write(image, inputs.data(), static_cast<uint32_t>(inputs.size()), flags) ||
      !write_whole_file(archive.c_str(), image.bytes())) {
    return fail(thread_scratch_text());
  }
  return 0;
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
  std::string folder = root;
  // The first pass, with at = 0, creates the root, and each later pass creates the folder that
  // ends at the next slash. For "a/b/c.txt" that gives root, root/a and root/a/b; then find
  // returns npos and the file name itself is not made a folder.
  for (size_t at = 0; at != std::string::npos; at = relative.find('/', at + 1)) {
    if (at > 0) folder = root + "/" + relative.substr(0, at);
    // Entries that share a folder ask for it again, so this relies on os_make_dir succeeding for a
    // folder that already exists.
    if (!os_make_dir(folder.c_str())) {
      msg_set("cannot create the folder \"%s\" (%s)", folder.c_str(), strerror(errno));
      return false;
    }
  }
  return true;
}

// Writes entries in archive order and stops at the first failure, leaving the files already
// written in place.
int extract(packfile* archive, const char* target) {
  std::string root;
  if (!tool_output_path(target, &root, TOOL_FOLDER)) return tool_usage_error("pack", thread_scratch_text());
  for (uint32_t i = 0, n = packfile_entry_count(archive); i < n; ++i) {
    std::string relative = packfile_entry_at(archive, i)->name;
    // Must come before make_parents, which splits at '/' alone. Without it "a\b.txt" would get no
    // folder "a" made for it.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!make_parents(root, relative)) return fail(thread_scratch_text());
    cfile* in = cf_open_entry(archive, i);
    if (!in) return fail(thread_scratch_text());
    const uint8_t* bytes = cf_current_pointer(in);
    // Copied while the entry is open, because bytes belongs to the open file and must not be used
    // after cf_close.
    std::vector<uint8_t> entry(bytes, bytes + cf_get_size(in));
    cf_close(in);
    if (!write_whole_file((root + "/" + relative).c_str(), entry)) return fail(thread_scratch_text());
  }
  return 0;
}

}  // namespace

int tool_pack_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {{"--compress", false}, {"--compress-block", false}}, &args)) {
    return tool_usage_error("pack", thread_scratch_text());
  }
  const std::vector<const char*>& words = args.words;
  std::string verb = words.empty() ? "" : words[0];
  bool create_verb = verb == "create" && words.size() == 3;
  bool read_verb = (verb == "list" && words.size() == 2) || (verb == "extract" && words.size() == 3);
  if (!create_verb && !read_verb) return tool_usage_error("pack", "expected: pack create|list|extract ARCHIVE [DIR]");
  // list and extract would ignore the compression options, so giving one is reported as an error.
  if (!create_verb && !args.options.empty()) return tool_usage_error("pack", "only pack create takes options");
  if (create_verb) return create(args);
  std::string path;
  if (!tool_input_path(words[1], TOOL_FILE, &path)) return tool_usage_error("pack", thread_scratch_text());
  packfile* archive = packfile_mount(path.c_str(), PACKFILE_GROUP_MAIN, PACKFILE_VERIFY);
  if (!archive) return fail(thread_scratch_text());
  // The result is kept rather than returned at once, so the archive is unmounted after a failed
  // extract too.
  int rc = verb == "list" ? list(archive) : extract(archive, words[2]);
  packfile_unmount(archive);
  return rc;
}
