/*
 * Loads cloth files through stream containers and keeps the parsed results in a fixed table. The
 * preload queues a container for each file, closes the package set and then waits for the
 * containers in turn; the stream type's load callback parses an image and appends it to the table.
 * The parsed files and the containers that hold a reference are two separate lists, emptied by
 * separate calls. A reload has to empty both before it preloads again.
 */
#include "render/assets/cloth_library.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/path.h"

namespace {

struct sim_entry {
  std::shared_ptr<const cloth_sim_file> sim;
  stream2_container* container = nullptr;
  uint32_t size = 0;
};

sim_entry g_sims[CLOTH_SIM_TABLE_SIZE];
int g_sim_count = 0;

stream2_container* g_containers[CLOTH_SIM_TABLE_SIZE];
int g_container_count = 0;

// One slot more than the table, so that too many files can be told from exactly enough: 64 names
// pass silently, while a count of 65 makes the preload warn and cut back to 64.
constexpr int NAMES_MAX = CLOTH_SIM_TABLE_SIZE + 1;

// Nothing to undo here: a parsed file holds copies of its values, and its table entry stays until
// cloth_sims_clear.
void cloth_sim_unload(const char*, stream2_container*) {}

// One container of category 9 holding the file, queued but not waited for; null with a warning.
stream2_container* queue_file(const char* file_name) {
  char stem[STREAM2_NAME_SIZE];
  if (!path_strip_extension(stem, sizeof stem, file_name)) {
    debug_printf("*** Warning: cloth file name too long: %s ***\n", file_name);
    return nullptr;
  }
  stream2_container* c = nullptr;
  if (package_set_load_container(stem, CLOTH_CATEGORY) && package_set_load_list(file_name, CLOTH_STREAM_TYPE, false)) {
    c = package_set_container_end(true, false);
  }
  if (!c) debug_printf("*** Warning: cloth file %s not loaded: %s ***\n", file_name, thread_scratch_text());
  return c;
}

}  // namespace

bool cloth_stream_type_register() {
  const stream2_ext_pair pairs[] = {{".sim_pc", nullptr}};
  return stream_type_register(CLOTH_STREAM_TYPE, "Cloth simulation", 16, 32, cloth_sim_load, cloth_sim_unload, pairs,
                              1);
}

bool cloth_sim_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void*, uint32_t) {
  auto sim = std::make_shared<cloth_sim_file>();
  if (!cloth_sim_parse(name, cpu, cpu_size, sim.get())) return false;
  return cloth_sim_add(std::move(sim), container, cpu_size);
}

bool cloth_preload(int pack) {
  const char* set = pack < 0 ? "cloth_containers" : "dlc_cloth_containers";
  if (!package_set_open(0, nullptr, set, nullptr)) return false;
  // Static keeps the 65 names off the stack; the calls share this buffer, so two preloads must not
  // overlap.
  static char names[NAMES_MAX][CF_NAME_SIZE];
  int count = cf_collect_names_by_extension(names, NAMES_MAX, ".sim_pc");
  if (count >= NAMES_MAX) {
    msg_set("Found too many cloth simulation files to preload (%d), only %d will be preloaded\n", count,
            CLOTH_SIM_TABLE_SIZE);
    debug_printf("%s", thread_scratch_text());
    count = CLOTH_SIM_TABLE_SIZE;
  }
  stream2_container* queued[CLOTH_SIM_TABLE_SIZE];
  int queued_count = 0;
  for (int i = 0; i < count; ++i) {
    stream2_container* c = queue_file(names[i]);
    if (c) queued[queued_count++] = c;
  }
  package_set_close();
  // missing: the content packs' lists of their containers; the containers are only kept here.
  for (int i = 0; i < queued_count; ++i) {
    stream2_container* c = queued[i];
    bool loaded = stream2_container_wait(c);
    if (loaded) stream2_container_release(c);  // the wait's own reference; the queue's one stays
    if (!loaded || g_container_count >= CLOTH_SIM_TABLE_SIZE) {
      debug_printf("*** Warning: cloth container %s not loaded: %s ***\n", c->name, stream2_container_error(c));
      stream2_container_release(c);
      continue;
    }
    g_containers[g_container_count++] = c;
  }
  return true;
}

bool cloth_reload(int pack) {
  for (int i = 0; i < g_container_count; ++i) {
    stream2_container_release(g_containers[i]);
    stream2_container_unload_now(g_containers[i]);
  }
  g_container_count = 0;
  // Unloading leaves the table as it was. Without this the preload would append second copies, and
  // a search by name would still find the old ones.
  cloth_sims_clear();
  return cloth_preload(pack);
}

void cloth_release_containers() {
  for (int i = 0; i < g_container_count; ++i) stream2_container_release(g_containers[i]);
  g_container_count = 0;
}

int cloth_sim_count() { return g_sim_count; }

std::shared_ptr<const cloth_sim_file> cloth_sim_get(int index) {
  return index >= 0 && index < g_sim_count ? g_sims[index].sim : nullptr;
}

// Compares the name stored in the file's header, not the file name. Adding does not check for
// duplicates, so the earliest of two equal names wins.
int cloth_sim_find(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < g_sim_count; ++i) {
    if (strcasecmp(g_sims[i].sim->name, name) == 0) return i;
  }
  return -1;
}

bool cloth_sim_add(std::shared_ptr<const cloth_sim_file> sim, stream2_container* container, uint32_t size) {
  if (!sim) return false;
  if (g_sim_count >= CLOTH_SIM_TABLE_SIZE) {
    msg_set("cloth simulation %s: the table of %d files is full", sim->name, CLOTH_SIM_TABLE_SIZE);
    return false;
  }
  // The container pointer is only recorded; no reference is taken for it.
  g_sims[g_sim_count++] = sim_entry{std::move(sim), container, size};
  return true;
}

void cloth_sims_clear() {
  // Overwriting the entry gives up the table's share of the file; resetting the count alone would
  // keep it in memory.
  for (int i = 0; i < g_sim_count; ++i) g_sims[i] = sim_entry{};
  g_sim_count = 0;
}

int cloth_container_count() { return g_container_count; }
