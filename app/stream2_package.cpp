/*
 * Keeps one open package set and the single container being built in it, both in g_set. The order
 * of calls is package_set_open, then for each container package_set_load_container,
 * package_set_load_list for its files and package_set_container_end, and at last
 * package_set_close. Whether `packaged` is set when a container begins decides the path: listing
 * then only checks names against the manifest, otherwise it fills `files`, which build_loose turns
 * into a stream set. The two functions at the end work from a manifest alone and need no open set.
 */
#include "app/stream2_package.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/path.h"
#include "base/thread.h"
#include "base/xml.h"

namespace {

struct listed_file {
  char name[STREAM2_NAME_SIZE];
  uint8_t stream_type;
};

// Made on the first open and reused by later sets. The container fields mean something only while
// `building` is true.
struct package_set_state {
  bool open = false;
  int mode = 0;
  mempool_base* pool = nullptr;
  stream2_allocator* allocator = nullptr;
  char name[STREAM2_NAME_SIZE] = {};
  package_manifest manifest;  // empty in a loose run
  // The container being built.
  bool building = false;
  bool wait = false;  // a listed file asked the caller to wait
  char container[STREAM2_NAME_SIZE] = {};
  int category = 0;
  // Points into `manifest.containers`, so the manifest must not change while a container is being
  // built; null in a loose run.
  const package_container* packaged = nullptr;
  listed_file files[PACKAGE_SET_MAX_FILES];
  int file_count = 0;
};

bool g_packaged_run = false;
package_set_state* g_set = nullptr;

bool need_building(const char* what) {
  if (g_set && g_set->open && g_set->building) return true;
  msg_set("package set: %s with no container begun", what);
  return false;
}

// Ignores case, as the manifest look-ups do, so both kinds of run treat the same names as equal.
bool listed(const char* file_name) {
  for (int i = 0; i < g_set->file_count; ++i) {
    if (strcasecmp(g_set->files[i].name, file_name) == 0) return true;
  }
  return false;
}

// Lists a loose file of the container being built (once; a second listing is a no-op).
bool list_file(const char* file_name, int stream_type) {
  const stream2_type* t = stream_type_get(stream_type);
  if (!t || !t->load || strlen(file_name) >= STREAM2_NAME_SIZE) {
    msg_set("package set %s: %s: stream type %d not registered or name too long", g_set->name, file_name, stream_type);
    return false;
  }
  // Comes before the test for a full container, so listing a file again still succeeds when all
  // slots are used. The first listing's stream type stays.
  if (listed(file_name)) return true;
  // Must come before the existence test, so that a name leading out of the data folder is never
  // looked up on disk.
  if (!path_is_safe_relative(file_name)) {
    msg_set("package set %s: \"%s\" is not a safe data name (absolute, or leaves the data folder)", g_set->name,
            file_name);
    return false;
  }
  if (!cf_file_exists(file_name)) {
    msg_set("package set %s: %s does not exist", g_set->name, file_name);
    return false;
  }
  if (g_set->file_count == PACKAGE_SET_MAX_FILES) {
    msg_set("package set %s: container %s is full (%d files)", g_set->name, g_set->container, PACKAGE_SET_MAX_FILES);
    return false;
  }
  listed_file& f = g_set->files[g_set->file_count++];
  snprintf(f.name, sizeof f.name, "%s", file_name);
  f.stream_type = static_cast<uint8_t>(stream_type);
  return true;
}

// Callback for stream_list_read: a list line carries only a name, so the stream type comes from
// the extension. Assets flagged as GPU-side are refused.
bool list_by_extension(const char* name, int, void*) {
  uint8_t type = 0;
  bool gpu = false;
  if (!stream2_extension_type(name, &type, &gpu) || gpu) {
    msg_set("package set %s: %s: not a known CPU-side asset", g_set->name, name);
    return false;
  }
  return list_file(name, type);
}

// The "pc" bitmap containers named under the list's "rule" element.
bool list_texture_rules(const char* list_name) {
  mempool_base* pool = g_set->pool ? g_set->pool : thread_scratch_pool();
  if (!pool) {
    msg_set("package set %s: no pool to read %s in", g_set->name, list_name);
    return false;
  }
  mempool_mark mark;
  // The whole XML tree lives above this mark and goes when the mark is released. Names taken from
  // it stay valid only until then, which is enough because list_file copies them.
  mempool_mark_init(&mark, pool);
  bool ok = true;
  xml_node* root = xml_load_file(list_name, pool);
  // The "rule" element may be the root itself or a child of it.
  xml_node* rule = root && strcmp(root->name, "rule") == 0 ? root : xml_find_child(root, "rule");
  if (!root) ok = false;
  for (xml_node* platform = xml_find_child(rule, "platform"); ok && platform;
       platform = xml_find_next(rule, platform, "platform")) {
    if (strcasecmp(xml_get_text(platform, ""), "pc") != 0) continue;
    for (xml_node* source = xml_find_child(platform, "source"); ok && source;
         source = xml_find_next(platform, source, "source")) {
      const char* name = xml_get_text(source, "");
      const char* dot = strrchr(name, '.');
      // Sources with any other extension are passed over without an error; a bitmap that cannot be
      // listed ends both loops through `ok`.
      if (dot && strcasecmp(dot, ".cqbm_pc") == 0) ok = list_file(name, 1);
    }
  }
  mempool_mark_release(&mark);
  return ok;
}

// Lists the files named by a file's own ".slw3" list, or else by its ".tlist"; nothing when it has neither.
bool list_dependencies(const char* file_name) {
  const char* dot = strrchr(file_name, '.');
  int stem = dot ? static_cast<int>(dot - file_name) : static_cast<int>(strlen(file_name));
  char list_name[STREAM2_NAME_SIZE + 16];
  // "fire.cqbm_pc" gives "fire.slw3" here and "fire.tlist" below; when both exist the second is
  // ignored.
  snprintf(list_name, sizeof list_name, "%.*s.slw3", stem, file_name);
  if (cf_file_exists(list_name)) return stream_list_read(list_name, list_by_extension, nullptr);
  snprintf(list_name, sizeof list_name, "%.*s.tlist", stem, file_name);
  if (cf_file_exists(list_name)) return list_texture_rules(list_name);
  return true;
}

// Makes the loose container from the listed files.
stream2_container* build_loose() {
  if (g_set->file_count == 0) {
    msg_set("package set %s: container %s lists no files", g_set->name, g_set->container);
    return nullptr;
  }
  if (!stream2_set_begin(g_set->container, g_set->allocator, g_set->category, 0)) return nullptr;
  bool ok = true;
  for (int i = 0; ok && i < g_set->file_count; ++i)
    ok = stream2_set_add(g_set->files[i].name, g_set->files[i].stream_type, 0);
  char reason[256] = {};
  // The reason is copied before stream2_set_end runs, so the message below does not depend on what
  // that call leaves in the scratch text.
  if (!ok) snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  stream2_container* c = stream2_set_end();
  if (ok) return c;
  msg_set("package set %s: %s", g_set->name, reason);
  return nullptr;
}

}  // namespace

void package_set_set_packaged_run(bool packaged) { g_packaged_run = packaged; }
bool package_set_packaged_run() { return g_packaged_run; }

bool package_set_open(int mode, mempool_base* pool, const char* name, stream2_allocator* allocator) {
  if (!g_set) g_set = new package_set_state;
  if (g_set->open) {
    msg_set("package set %s: %s is open already", name ? name : "", g_set->name);
    return false;
  }
  if (!name || !*name || strlen(name) >= STREAM2_NAME_SIZE) {
    msg_set("package set: name empty or too long");
    return false;
  }
  g_set->manifest = package_manifest{};
  if (g_packaged_run) {
    char file_name[STREAM2_NAME_SIZE + 16];
    snprintf(file_name, sizeof file_name, "%s%s", name, PACKAGE_MANIFEST_EXTENSION);
    // Leaves before `open` is set, so a set whose manifest cannot be read stays closed and another
    // open can be tried.
    if (!package_manifest_load(file_name, &g_set->manifest)) return false;
  }
  g_set->open = true;
  g_set->mode = mode;
  g_set->pool = pool;
  g_set->allocator = allocator;
  snprintf(g_set->name, sizeof g_set->name, "%s", name);
  g_set->building = false;
  return true;
}

void package_set_close() {
  if (!g_set || !g_set->open) return;
  g_set->open = false;
  g_set->building = false;
  // Ends the life of pointers handed out by package_set_manifest and package_set_find_file.
  // `packaged` is left as it was, but nothing reads it once `building` is false.
  g_set->manifest = package_manifest{};
}

bool package_set_is_open() { return g_set && g_set->open; }

const package_manifest* package_set_manifest() {
  return g_set && g_set->open && g_packaged_run ? &g_set->manifest : nullptr;
}

const package_file* package_set_find_file(const char* name) {
  const package_manifest* m = package_set_manifest();
  return m ? package_manifest_find_file(*m, name) : nullptr;
}

bool package_set_load_container(const char* name, int category) {
  if (!package_set_is_open()) {
    msg_set("package set: container %s begun with no set open", name ? name : "");
    return false;
  }
  if (!name || !*name || strlen(name) >= STREAM2_NAME_SIZE || category <= 0 || category >= STREAM2_CATEGORY_COUNT) {
    msg_set("package set %s: bad container name or category %d", g_set->name, category);
    return false;
  }
  const package_container* packaged = nullptr;
  // The manifest is searched before any state changes, so an unknown name leaves the container
  // being built as it was.
  if (g_packaged_run) {
    packaged = package_manifest_find_container(g_set->manifest, name);
    if (!packaged) {
      msg_set("package set %s: its manifest has no container %s", g_set->name, name);
      return false;
    }
  }
  g_set->building = true;
  g_set->wait = false;
  g_set->packaged = packaged;
  snprintf(g_set->container, sizeof g_set->container, "%s", name);
  g_set->category = category;
  g_set->file_count = 0;
  return true;
}

// In a loose run `wait` stays false; it is cleared first so that a failure also leaves it defined.
bool package_set_load_list(const char* file_name, int stream_type, bool with_deps, bool* wait) {
  if (wait) *wait = false;
  if (!need_building("a file listed") || !file_name) return false;
  if (g_set->packaged) {
    const package_file* f = package_manifest_find_file(g_set->manifest, file_name);
    const package_container* owner = f ? &g_set->manifest.containers[f->container] : nullptr;
    // Comparing addresses works because both point into the same vector. A file the manifest lacks
    // gives a null owner, which never equals `packaged`, so `f` is not null below this test.
    if (owner != g_set->packaged) {
      msg_set("package set %s: container %s does not hold %s", g_set->name, g_set->container, file_name);
      return false;
    }
    // The flag sticks for the rest of the container: after one file that asks to wait, the files
    // listed later report true as well.
    g_set->wait |= (f->flags & PACKAGE_FILE_WAIT) != 0;
    if (wait) *wait = g_set->wait;
    return true;
  }
  return list_file(file_name, stream_type) && (!with_deps || list_dependencies(file_name));
}

// In a packaged run `files` stays empty, so the answer there is false.
bool package_set_skip_file(const char* set, const char* file_name) {
  if (!g_set || !g_set->open || !g_set->building || !set || strcasecmp(set, g_set->name) != 0 || !file_name) {
    return false;
  }
  for (int i = 0; i < g_set->file_count; ++i) {
    if (strcasecmp(g_set->files[i].name, file_name) != 0) continue;
    // Closes the gap and keeps the order: with 4 files, taking out index 1 moves the 2 entries
    // behind it. For the last entry the size is 0.
    memmove(&g_set->files[i], &g_set->files[i + 1], sizeof(listed_file) * (g_set->file_count - i - 1));
    --g_set->file_count;
    return true;
  }
  return false;
}

stream2_container* package_set_container_end(bool no_wait, bool collect) {
  if (!need_building("a container ended")) return nullptr;
  // Cleared before anything can fail, so a container that could not be made must be begun again
  // and not ended twice.
  g_set->building = false;
  // A container known by this name is used as it is, and the files just listed for it are then
  // ignored. Only an unknown one is made, from its name in a packaged run or from the listed files
  // in a loose one.
  stream2_container* c = stream2_container_find(g_set->container);
  if (!c && g_set->packaged) c = stream2_container_add(g_set->container, g_set->category, g_set->allocator);
  if (!c && !g_set->packaged) c = build_loose();
  if (!c) return nullptr;
  // Waiting needs the set's mode bit, and no_wait overrides it for this one container.
  bool waiting = (g_set->mode & PACKAGE_SET_WAIT) && !no_wait;
  if (!(waiting ? stream2_container_wait(c) : stream2_container_add_ref(c))) return nullptr;
  if (collect && g_set->packaged) container_collect_add(c);  // a loose set joins it when closed
  return c;
}

// A null set enters nothing and gives 0, so the result of package_set_manifest can be passed
// straight in.
int stream2_name_table_add_set(const package_manifest* set) {
  if (!set) return 0;
  int entered = 0;
  for (const package_container& c : set->containers) {
    if (stream2_name_table_add(c.name) == STREAM2_NAME_NONE) return -1;
    ++entered;
  }
  return entered;
}

// Leaves `file` open for the caller to close. The category comes from the manifest here, while
// package_set_container_end uses the one its caller gave.
int stream2_read_container_list(cfile* file, stream2_allocator* allocator, const char* file_name) {
  package_manifest list;
  if (!file || !package_manifest_read(file, file_name, &list)) return -1;
  int queued = 0;
  for (const package_container& pc : list.containers) {
    stream2_container* c = stream2_container_find(pc.name);
    if (!c) c = stream2_container_add(pc.name, pc.category, allocator);
    if (!c || !stream2_container_add_ref(c)) {
      char reason[256];
      // Copied first so that the new message can quote the earlier reason while msg_set builds its
      // own text.
      snprintf(reason, sizeof reason, "%s", thread_scratch_text());
      msg_set("%s: %s: %s", file_name, pc.name, reason);
      return -1;
    }
    ++queued;
  }
  return queued;
}
