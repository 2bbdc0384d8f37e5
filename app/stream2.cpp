/*
 * Loads containers of data in the background, one pump at a time, and hands their prims to
 * callbacks chosen by stream type. A first reference puts a container on the pending list; a pump
 * lays out its blocks and queues its reads, and a later pump finds the reads done and runs the
 * callbacks. Dropping the last reference sends it through the unloading list back to not loaded. A
 * container's prims come from its own file's directory, or from loose files gathered between a
 * set's begin and end. The tables live in one state object, and changes to them are accepted from
 * the thread that ran the init, while streaming is running.
 */
#include "app/stream2.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "app/render_glue.h"
#include "base/cfile.h"
#include "base/hash_table.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/path.h"

namespace {

// An open collection. The array belongs to the caller and must stay alive until the collection is
// ended, because finished sets are written straight into it.
struct collection {
  stream2_container** storage;
  int capacity;
  int count;
};

struct open_set {
  stream2_container* container;
  int entries;  // prims added so far (at most STREAM2_SET_ENTRIES)
  // Record index of the set's newest prim, -1 while the set is empty. It lets the next entry be
  // linked at the tail without walking the list.
  int last_prim;
};

// Created by the first init and kept through shutdown, so a later init reuses it. Containers and
// prims sit in fixed arrays, so pointers to them stay put while streaming runs.
struct stream_state {
  bool running = false;
  std::thread::id owner;
  stream2_type types[STREAM2_TYPE_COUNT];
  stream2_category categories[STREAM2_CATEGORY_COUNT];
  // Maps a name to its container. The value is null for a name that was reserved through the name
  // table before a container was made for it.
  str_data_hash_table_cached<stream2_container*, STREAM2_MAX_CONTAINERS> names;
  stream2_container containers[STREAM2_MAX_CONTAINERS];
  int container_count = 0;
  stream2_prim prims[STREAM2_MAX_PRIMS];
  // Head of the list of unused prim records, chained through their own `next` fields; -1 when none
  // is left.
  int free_prim = -1;
  int prims_used = 0;
  // Containers waiting for reads, with reads in flight, and waiting to unload.
  stream2_container* pending[STREAM2_MAX_CONTAINERS];
  // A container in the loading state is on this list or on the loading list. `start_load` decides
  // when it moves from one to the other.
  int pending_count = 0;
  stream2_container* loading[STREAM2_MAX_LOADING];
  int loading_count = 0;
  stream2_container* unloading[STREAM2_MAX_CONTAINERS];
  int unloading_count = 0;
  open_set sets[STREAM2_MAX_OPEN_SETS];
  int set_count = 0;
  collection collections[STREAM2_MAX_COLLECTIONS];
  int collection_count = 0;
  bool video_starting = false;
  stream2_name_list always_loaded;
};

stream_state* g = nullptr;
// Set for runs with a fixed frame time: every pump lets the reads in flight finish first.
bool g_wait_for_reads = false;

// `running` is tested before the owner, so after a shutdown the thread that started streaming no
// longer counts as the owner either.
bool on_owner() { return g && g->running && std::this_thread::get_id() == g->owner; }

// Returns true when the caller must give up, with the reason left in the message buffer.
bool refuse_off_owner(const char* what) {
  if (on_owner()) return false;
  msg_set("streaming: %s refused (not started, or called off the main thread)", what);
  return true;
}

void copy_name(char* out, size_t capacity, const char* name) { snprintf(out, capacity, "%s", name ? name : ""); }

// Lists of container pointers kept in arrays.
bool list_remove(stream2_container** list, int* count, const stream2_container* c) {
  stream2_container** end = list + *count;
  stream2_container** at = std::find(list, end, c);
  if (at == end) return false;
  std::move(at + 1, end, at);
  --*count;
  return true;
}

// Takes the head of the free list. The result is an index rather than a pointer, because records
// are linked by index; -1 means none is free, with a message set.
int prim_new() {
  int index = g->free_prim;
  if (index < 0) {
    msg_set("streaming: every prim record is in use (%d)", STREAM2_MAX_PRIMS);
    return -1;
  }
  // The free list must advance before the record is reset, since the reset wipes the `next` link
  // it is read from.
  g->free_prim = g->prims[index].next;
  stream2_prim& p = g->prims[index];
  p = stream2_prim{};
  p.used = true;
  // Request handles use -1 for "no request", because 0 counts as a valid handle.
  p.cpu_request = p.gpu_request = -1;
  p.next = -1;
  ++g->prims_used;
  return index;
}

// Returns a container's records to the free list and marks it unlisted, so its directory is read
// again the next time it is needed.
void prims_free(stream2_container* c) {
  for (int i = c->first_prim; i >= 0;) {
    // Saved first, because the same field is about to link the record into the free list.
    int next = g->prims[i].next;
    g->prims[i].used = false;
    g->prims[i].next = g->free_prim;
    g->free_prim = i;
    --g->prims_used;
    i = next;
  }
  c->first_prim = -1;
  c->prim_count = 0;
  c->listed = false;
}

template <typename F>
void for_each_prim(stream2_container* c, F f) {
  // The next index is read after the callback returns, so a callback must not free or relink the
  // prim it is given.
  for (int i = c->first_prim; i >= 0; i = g->prims[i].next) f(g->prims[i]);
}

void make_file_name(const stream2_container* c, char* out, size_t capacity) {
  snprintf(out, capacity, "%s%s", c->name, STREAM2_FILE_EXTENSION);
}

// Reads a container file's directory into prim records (once: they stay with the container).
bool list_prims(stream2_container* c) {
  // A set has no directory file: its prims were added one by one while it was open.
  if (c->listed || c->is_set) return true;
  char file_name[STREAM2_NAME_SIZE + 16];
  make_file_name(c, file_name, sizeof file_name);
  cfile* file = cf_open(file_name, "rb");
  if (!file) return false;
  std::vector<stream2_file_entry> entries;
  bool ok = stream2_file_read_directory(file, file_name, &entries);
  cf_close(file);
  // Tail of the list being built, so that the prims keep the order of the directory.
  int last = -1;
  for (size_t i = 0; ok && i < entries.size(); ++i) {
    int index = prim_new();
    if (index < 0) {
      ok = false;
      break;
    }
    stream2_prim& p = g->prims[index];
    const stream2_file_entry& e = entries[i];
    memcpy(p.name, e.name, sizeof p.name);
    p.stream_type = e.stream_type;
    p.cpu_offset = e.cpu_offset;
    p.cpu_size = e.cpu_size;
    p.gpu_offset = e.gpu_offset;
    p.gpu_size = e.gpu_size;
    (last < 0 ? c->first_prim : g->prims[last].next) = index;
    last = index;
    ++c->prim_count;
  }
  // A directory that was read in part, or that ran out of records, leaves nothing behind: the
  // records taken so far go back and the container stays unlisted.
  if (!ok) {
    prims_free(c);
    return false;
  }
  c->listed = true;
  return true;
}

// Alignment of a part of a prim's type (16 for types that have not said).
uint32_t part_align(const stream2_prim& p, bool gpu) {
  int align = gpu ? g->types[p.stream_type].gpu_align : g->types[p.stream_type].cpu_align;
  return align > 0 ? static_cast<uint32_t>(align) : 16;
}

// Places each prim's parts in the container's two blocks, each part padded to its type's alignment.
// Sums in 64 bits; false with a reason when either block would pass 4 GB.
bool lay_out(stream2_container* c, uint32_t* cpu_align, uint32_t* gpu_align) {
  // Two prims with parts of 10 and 20 bytes, both aligned to 16, land at 0 and 16, and the block
  // is 36 bytes long. The end is not padded.
  uint64_t cpu = 0, gpu = 0;
  *cpu_align = *gpu_align = 16;
  for_each_prim(c, [&](stream2_prim& p) {
    uint32_t ca = part_align(p, false), ga = part_align(p, true);
    // Empty parts take no room and add no padding.
    if (p.cpu_size) cpu = align_up(cpu, ca);
    if (p.gpu_size) gpu = align_up(gpu, ga);
    p.cpu_at = static_cast<uint32_t>(cpu);  // kept only when the blocks fit in 4 GB
    p.gpu_at = static_cast<uint32_t>(gpu);
    cpu += p.cpu_size;
    gpu += p.gpu_size;
    *cpu_align = std::max(*cpu_align, ca);
    *gpu_align = std::max(*gpu_align, ga);
  });
  // A total of exactly UINT32_MAX still passes. The offsets stored above may have been cut short
  // when this fails, but the caller then allocates nothing from them.
  if (cpu > UINT32_MAX || gpu > UINT32_MAX) {
    msg_set("needs %llu + %llu bytes, more than a container can hold", static_cast<unsigned long long>(cpu),
            static_cast<unsigned long long>(gpu));
    return false;
  }
  c->cpu_bytes = static_cast<uint32_t>(cpu);
  c->gpu_bytes = static_cast<uint32_t>(gpu);
  return true;
}

// Releases every read of a container (cancelling the ones in flight), its blocks and its file.
void drop_reads(stream2_container* c) {
  // The requests go first because their reads write into the blocks and use the open file; freeing
  // either while a read was still running would pull it away underneath.
  for_each_prim(c, [](stream2_prim& p) {
    stream2_request_release(p.cpu_request);
    stream2_request_release(p.gpu_request);
    p.cpu_request = p.gpu_request = -1;
  });
  // The two blocks were obtained as a pair and go back as a pair, even when one of them is null.
  if (c->cpu_block || c->gpu_block) c->allocator->free_pair(c->cpu_block, c->gpu_block);
  c->cpu_block = c->gpu_block = nullptr;
  if (c->file) cf_close(c->file);
  c->file = nullptr;
}

// A container fails when a read fails or a load callback refuses one of its files (each refusal is
// printed with the file and the reader's reason; the files it accepted are unloaded again). A
// failed container keeps the first reason and is never loaded again (a reference is refused).
void fail_quietly(stream2_container* c, const char* reason) {
  // The caller need not know which list holds the container: removing it from a list it is not on
  // changes nothing.
  drop_reads(c);
  list_remove(g->pending, &g->pending_count, c);
  list_remove(g->loading, &g->loading_count, c);
  copy_name(c->error, sizeof c->error, reason);
  c->state = STREAM2_FAILED;
}

void fail(stream2_container* c, const char* reason) {
  fail_quietly(c, reason);
  debug_printf("streaming: %s failed: %s\n", c->name, c->error);
}

// Fails a container with the text now in the message buffer. The text is copied out first, since
// the cleanup runs before the reason is stored and may write messages of its own.
void fail_with_message(stream2_container* c) {
  char reason[sizeof c->error];
  copy_name(reason, sizeof reason, thread_scratch_text());
  fail(c, reason);
}

// Queues the read of one part of a prim and returns its request handle. An empty part also gives
// -1, so the caller has to look at the size to tell "nothing to read" from "refused".
int queue_part(stream2_container* c, const stream2_prim& p, bool gpu) {
  uint32_t size = gpu ? p.gpu_size : p.cpu_size;
  if (size == 0) return -1;
  stream2_read_request r;
  char name[STREAM2_NAME_SIZE + 16] = {};
  r.size = size;
  r.priority = c->priority;
  // The read goes straight to the part's place in the block, so the layout and the allocation must
  // be done before this is called.
  r.buffer = static_cast<uint8_t*>(gpu ? c->gpu_block : c->cpu_block) + (gpu ? p.gpu_at : p.cpu_at);
  if (c->is_set) {
    // Set prims are whole loose files; the GPU side is the partner named by the type.
    r.name = p.name;
    if (gpu) {
      const stream2_type& t = g->types[p.stream_type];
      // The partner's name is the stem with the extension swapped: for a pair .aaa and .bbb,
      // "wall.aaa" has its dot at 4, so four characters are kept and the name becomes "wall.bbb".
      // Extensions compare without regard to case.
      const char* dot = strrchr(p.name, '.');
      int stem = dot ? static_cast<int>(dot - p.name) : static_cast<int>(strlen(p.name));
      for (int i = 0; i < STREAM2_EXT_PAIRS; ++i) {
        if (dot && t.gpu_ext[i][0] && strcasecmp(dot, t.cpu_ext[i]) == 0) {
          snprintf(name, sizeof name, "%.*s%s", stem, p.name, t.gpu_ext[i]);
        }
      }
      r.name = name;
    }
  } else {
    r.name = c->name;
    r.file = c->file;
    r.offset = gpu ? p.gpu_offset : p.cpu_offset;
  }
  return stream2_select_device(&r);
}

enum start_result { START_QUEUED, START_WAIT, START_FAILED };

// Tries to move a pending container to reading. The checks run from cheap to costly, and both
// waits return before a file is opened or a read queued, so the same container can simply be tried
// again by a later pump.
start_result start_load(stream2_container* c) {
  if (!list_prims(c)) {
    fail_with_message(c);
    return START_FAILED;
  }
  // Counts the reads needed: three prims with CPU data, two of them with GPU data as well, make 5
  // parts.
  int parts = 0;
  for_each_prim(c, [&](stream2_prim& p) { parts += (p.cpu_size > 0) + (p.gpu_size > 0); });
  // More parts than there are slots in total can never start, so this is a failure; too few slots
  // free at the moment is only a wait.
  if (parts > STREAM2_REQUEST_COUNT) {
    fail(c, "more parts than read request slots");
    return START_FAILED;
  }
  if (parts > stream2_requests_free()) return START_WAIT;
  uint32_t cpu_align, gpu_align;
  if (!lay_out(c, &cpu_align, &gpu_align)) {
    fail_with_message(c);
    return START_FAILED;
  }
  // Separates a size the allocator could never satisfy from one it cannot satisfy just now.
  // Without this test an oversized container would stay pending forever.
  if (!c->allocator->can_allocate(c->cpu_bytes, c->gpu_bytes)) {
    char reason[sizeof c->error];
    snprintf(reason, sizeof reason, "needs %u + %u bytes, more than its allocator ever holds", c->cpu_bytes,
             c->gpu_bytes);
    fail(c, reason);
    return START_FAILED;
  }
  if (!c->allocator->allocate_pair(c->cpu_bytes, cpu_align, &c->cpu_block, c->gpu_bytes, gpu_align, &c->gpu_block,
                                   c->name)) {
    return START_WAIT;  // memory frees up as other containers unload
  }
  // One open file serves the reads of the whole container and stays open until they have finished
  // or been dropped. A set's reads name their own loose files instead.
  if (!c->is_set) {
    char file_name[STREAM2_NAME_SIZE + 16];
    make_file_name(c, file_name, sizeof file_name);
    c->file = cf_open(file_name, "rb");
    if (!c->file) {
      fail_with_message(c);
      return START_FAILED;
    }
  }
  bool ok = true;
  for_each_prim(c, [&](stream2_prim& p) {
    // After the first refused read no more are queued. The ones already queued are cancelled when
    // the container fails.
    if (!ok) return;
    p.cpu_request = queue_part(c, p, false);
    p.gpu_request = queue_part(c, p, true);
    ok = (p.cpu_size == 0 || p.cpu_request >= 0) && (p.gpu_size == 0 || p.gpu_request >= 0);
  });
  if (!ok) {
    fail_with_message(c);
    return START_FAILED;
  }
  return START_QUEUED;
}

// Null while a read is in flight; else the first failed read's reason, or "" when all are done.
const char* reads_outcome(stream2_container* c) {
  // A failure is held back while a read further on is still pending, so a container is not torn
  // down until its reads have all come to an end.
  const char* outcome = "";
  for (int i = c->first_prim; i >= 0; i = g->prims[i].next) {
    for (int handle : {g->prims[i].cpu_request, g->prims[i].gpu_request}) {
      // A part without a request is an empty one and counts as done.
      int status = handle < 0 ? STREAM2_REQUEST_DONE : stream2_request_status(handle);
      if (status == STREAM2_REQUEST_PENDING) return nullptr;
      if (status == STREAM2_REQUEST_FAILED && !*outcome) outcome = stream2_request_error(handle);
    }
  }
  return outcome;
}

// The reason a load callback left in the message buffer, without its line end.
void reader_reason(char* out, size_t capacity) {
  const char* text = thread_scratch_text();
  size_t length = strlen(text);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  if (length == 0) {
    copy_name(out, capacity, "its reader gave no reason");
    return;
  }
  snprintf(out, capacity, "%.*s", static_cast<int>(length), text);
}

// Hands each prim to its type's load callback. Every refused prim is said with its file and the
// reader's reason; a container with a refused prim fails: the prims it accepted are unloaded again
// and its blocks freed, so nothing of a half-loaded container stays in use. False when refused.
bool call_load_callbacks(stream2_container* c) {
  // Holds the first refusal. The walk goes on after it so that the other refused prims are printed
  // too, and the text becomes the container's error at the end.
  char first[sizeof c->error] = {};
  for_each_prim(c, [&](stream2_prim& p) {
    const stream2_type& t = g->types[p.stream_type];
    // A prim of an unregistered type does not fail the container. It is left unloaded, so no
    // unload callback is called for it later.
    if (!t.load) {
      debug_printf("streaming: %s: prim %s has unregistered stream type %d\n", c->name, p.name, p.stream_type);
      return;
    }
    // A type's callback gets a null pointer with size 0 for an empty part, not the address of the
    // part that follows.
    void* cpu = p.cpu_size ? static_cast<uint8_t*>(c->cpu_block) + p.cpu_at : nullptr;
    void* gpu = p.gpu_size ? static_cast<uint8_t*>(c->gpu_block) + p.gpu_at : nullptr;
    // Cleared so that a callback which refuses without a message is not blamed with text from an
    // earlier call.
    msg_clear();
    p.loaded = t.load(p.name, c, cpu, p.cpu_size, gpu, p.gpu_size);
    if (p.loaded) return;
    char reason[sizeof c->error];
    reader_reason(reason, sizeof reason);
    debug_printf("streaming: %s: %s refused: %s\n", c->name, p.name, reason);
    // The first refusal is the container's error, cut to fit.
    if (!first[0] && snprintf(first, sizeof first, "%s refused: %s", p.name, reason) < 0) first[0] = 0;
  });
  if (first[0]) {
    // The blocks must still exist here, because the accepted prims' unload callbacks may touch
    // them. They are freed just after, by the failure, which prints nothing more since the
    // refusals have been printed.
    for_each_prim(c, [&](stream2_prim& p) {
      const stream2_type& t = g->types[p.stream_type];
      if (p.loaded && t.unload) t.unload(p.name, c);
      p.loaded = false;
    });
    fail_quietly(c, first);
    return false;
  }
  // The category hears of the container after its prims have been accepted, and not at all when
  // one was refused.
  if (c->category && c->category->loaded) c->category->loaded(c);
  return true;
}

// Undoes a load in reverse: the category first, then the prims, then the memory both may still be
// using. The prim records are kept, so loading the container again does not read the directory
// again.
void unload_now(stream2_container* c) {
  if (c->category && c->category->unloaded) c->category->unloaded(c);
  for_each_prim(c, [&](stream2_prim& p) {
    const stream2_type& t = g->types[p.stream_type];
    if (p.loaded && t.unload) t.unload(p.name, c);
    p.loaded = false;
  });
  drop_reads(c);
  c->state = STREAM2_NOT_LOADED;
}

// Accepts pointers into the part of the container table in use. This turns away null, and also
// pointers kept from before a shutdown until the table fills up again.
bool valid(const stream2_container* c) { return g && c >= g->containers && c < g->containers + g->container_count; }

// Makes a container in the not-loaded state without touching its file, so a missing file shows up
// when it is first loaded or its memory needs are asked for. Null with a message on refusal.
stream2_container* new_container(const char* name, int category, stream2_allocator* allocator) {
  if (!name || !*name || strlen(name) >= STREAM2_NAME_SIZE) {
    msg_set("streaming: container name empty or too long");
    return nullptr;
  }
  if (category < 0 || category >= STREAM2_CATEGORY_COUNT) {
    msg_set("streaming: %s: category %d out of range", name, category);
    return nullptr;
  }
  stream2_container** known = g->names.find(name);
  if (known && *known) {
    msg_set("streaming: container %s already exists", name);
    return nullptr;
  }
  // A full name table matters only for a new name; a reserved name already has its slot.
  if (!known && g->names.full()) {
    msg_set("streaming: the container name table is full (%d)", STREAM2_MAX_CONTAINERS);
    return nullptr;
  }
  if (g->container_count == STREAM2_MAX_CONTAINERS) {
    msg_set("streaming: the container table is full (%d)", STREAM2_MAX_CONTAINERS);
    return nullptr;
  }
  // Containers are not taken out one by one: the count only grows until shutdown or a new init
  // sets it to 0.
  stream2_container* c = &g->containers[g->container_count++];
  *c = stream2_container{};
  copy_name(c->name, sizeof c->name, name);
  c->category_number = static_cast<uint8_t>(category);
  c->category = &g->categories[category];
  c->allocator = allocator ? allocator : stream2_system_allocator_get();
  // 0 is a real record index, so an empty prim list has to be marked with -1.
  c->first_prim = -1;
  // Filling the reserved slot keeps its number, so slots handed out before the container existed
  // now lead to it.
  if (known) {
    *known = c;
  } else {
    g->names.insert(c->name, c);
  }
  return c;
}

}  // namespace

// Starts streaming with the calling thread as owner. A call while running changes nothing,
// whatever its argument. Types and categories are wiped here, so they must be registered after it.
bool stream2_init(bool memory_device) {
  if (g && g->running) return true;
  if (!g) g = new stream_state;
  stream_state& s = *g;
  for (stream2_type& t : s.types) t = stream2_type{};
  for (stream2_category& c : s.categories) c = stream2_category{};
  s.names.clear();
  s.always_loaded.clear();
  s.container_count = 0;
  // Chains the records into the free list in order, 0 to 1 to 2 and so on, with -1 after the last.
  for (int i = 0; i < STREAM2_MAX_PRIMS; ++i) {
    s.prims[i].used = false;
    s.prims[i].next = i + 1 < STREAM2_MAX_PRIMS ? i + 1 : -1;
  }
  s.free_prim = 0;
  s.prims_used = 0;
  s.pending_count = s.loading_count = s.unloading_count = 0;
  s.set_count = s.collection_count = 0;
  s.video_starting = false;
  s.owner = std::this_thread::get_id();
  // On failure `running` stays false, so the other calls are refused and init can be tried again.
  if (!stream2_devices_init(memory_device)) return false;
  s.running = true;
  return true;
}

void stream2_shutdown() {
  if (!g || !g->running) return;
  // Reads are dropped while the devices still run. The unload callbacks of types and categories
  // are not called here, so users who need them must release their containers and let the unloads
  // finish beforehand.
  for (int i = 0; i < g->container_count; ++i) drop_reads(&g->containers[i]);
  stream2_devices_shutdown();
  g->running = false;
  g->container_count = 0;
  g->names.clear();
}

bool stream2_startup_step() {
  // The order matters: categories are refused until init has set the owner, and the pump is hooked
  // up last, once both have succeeded.
  if (!stream2_init(false) || !stream_categories_register()) return false;
  render_glue_hooks_get().stream_pump = stream2_pump;
  return true;
}

bool stream_type_register(int number, const char* name, int cpu_align, int gpu_align, stream2_type_load_fn load,
                          stream2_type_unload_fn unload, const stream2_ext_pair* pairs, int pair_count) {
  if (refuse_off_owner("stream type registration")) return false;
  // A power of two shares no bit with the number below it: 16 & 15 is 0 and passes, while 24 & 23
  // is 16 and is refused.
  bool aligns_ok =
      cpu_align >= 1 && gpu_align >= 1 && (cpu_align & (cpu_align - 1)) == 0 && (gpu_align & (gpu_align - 1)) == 0;
  if (number <= 0 || number >= STREAM2_TYPE_COUNT || !load || !unload || !aligns_ok || pair_count < 0 ||
      pair_count > STREAM2_EXT_PAIRS) {
    msg_set("streaming: bad registration of stream type %d (%s)", number, name ? name : "");
    return false;
  }
  stream2_type& t = g->types[number];
  // Registering a number again replaces the whole record, including extension pairs left from
  // before.
  t = stream2_type{};
  t.load = load;
  t.unload = unload;
  t.cpu_align = cpu_align;
  t.gpu_align = gpu_align;
  copy_name(t.name, sizeof t.name, name);
  for (int i = 0; i < pair_count; ++i) {
    copy_name(t.cpu_ext[i], sizeof t.cpu_ext[i], pairs[i].cpu);
    copy_name(t.gpu_ext[i], sizeof t.gpu_ext[i], pairs[i].gpu);
  }
  return true;
}

// Also returns the empty record of a number nobody registered, so callers have to check its load
// callback before relying on it.
const stream2_type* stream_type_get(int number) {
  return g && number >= 0 && number < STREAM2_TYPE_COUNT ? &g->types[number] : nullptr;
}

bool stream_category_register(int number, const char* name, int kind, stream2_category_fn loaded,
                              stream2_category_fn unloaded) {
  if (refuse_off_owner("category registration")) return false;
  if (number <= 0 || number >= STREAM2_CATEGORY_COUNT ||
      (kind != STREAM2_CATEGORY_PER_INSTANCE && kind != STREAM2_CATEGORY_SHARED)) {
    msg_set("streaming: bad registration of category %d (%s, kind %d)", number, name ? name : "", kind);
    return false;
  }
  stream2_category& c = g->categories[number];
  // Either callback may be null; both are tested before they are called.
  c.loaded = loaded;
  c.unloaded = unloaded;
  copy_name(c.name, sizeof c.name, name);
  c.kind = static_cast<uint8_t>(kind);
  c.registered = true;
  return true;
}

bool stream_category_set_callbacks(int number, stream2_category_fn loaded, stream2_category_fn unloaded) {
  if (refuse_off_owner("category callbacks")) return false;
  if (number <= 0 || number >= STREAM2_CATEGORY_COUNT || !g->categories[number].registered) {
    msg_set("streaming: category %d is not registered", number);
    return false;
  }
  // Containers point at the category's table entry, so ones made earlier use the new callbacks
  // from their next load or unload on.
  g->categories[number].loaded = loaded;
  g->categories[number].unloaded = unloaded;
  return true;
}

const stream2_category* stream_category_get(int number) {
  return g && number >= 0 && number < STREAM2_CATEGORY_COUNT && g->categories[number].registered
             ? &g->categories[number]
             : nullptr;
}

bool stream_categories_register() {
  struct named {
    int number;
    const char* name;
    int kind;
  };
  // Registered without callbacks here; the systems that want them can set them later through
  // `stream_category_set_callbacks`.
  constexpr int EACH = STREAM2_CATEGORY_PER_INSTANCE;
  constexpr int SHARED = STREAM2_CATEGORY_SHARED;
  // Characters, their items and weapons load one container each; the world's files are shared.
  static const named k_categories[] = {
      {9, "Cloth", SHARED},         {10, "Decals", SHARED},        {11, "Preload Decals", SHARED},
      {12, "Map Textures", SHARED}, {15, "Chunk Load", SHARED},    {16, "Chunk Preload", SHARED},
      {18, "Zone Cells", SHARED},   {20, "Human", EACH},           {21, "Player", EACH},
      {22, "Items", EACH},          {23, "Preload Items", EACH},   {24, "MP Preload Items", EACH},
      {25, "Items DLC", EACH},      {26, "Large Weapon", EACH},    {27, "Small Weapon", EACH},
      {28, "Skybox", SHARED},       {30, "Voice Persona", SHARED}, {31, "Always Loaded Voice Persona", SHARED},
      {32, "Foliage Mesh", SHARED}, {36, "Backpack", EACH},        {37, "Landmark LODs", SHARED},
  };
  for (const named& c : k_categories) {
    if (!stream_category_register(c.number, c.name, c.kind, nullptr, nullptr)) return false;
  }
  return true;
}

stream2_container* stream2_container_add(const char* name, int category, stream2_allocator* allocator) {
  if (refuse_off_owner("adding a container")) return nullptr;
  return new_container(name, category, allocator);
}

stream2_container* stream2_container_find(const char* name) {
  if (!g || !g->running || !name) return nullptr;
  stream2_container** found = g->names.find(name);
  // A name that is only reserved gives null, the same answer as an unknown name.
  return found ? *found : nullptr;
}

// Counts a reference and, for the first one, asks for the load. True means the reference is held,
// not that the data is there: the state turns to loaded in a later pump.
bool stream2_container_add_ref(stream2_container* c) {
  if (refuse_off_owner("a reference") || !valid(c)) return false;
  if (c->state == STREAM2_FAILED) {
    msg_set("%s: %s", c->name, c->error);
    return false;
  }
  // One more would wrap the 16-bit count from 65535 to 0 and make a container in use look free.
  if (c->ref_count == UINT16_MAX) {
    msg_set("%s: too many references", c->name);
    return false;
  }
  ++c->ref_count;
  if (c->state == STREAM2_NOT_LOADED) {
    c->state = STREAM2_LOADING;
    // This cannot overflow: the list has a place for every container, and one enters it only when
    // leaving the not-loaded state.
    g->pending[g->pending_count++] = c;
  } else if (c->state == STREAM2_UNLOADING) {
    // Still in memory: keep it.
    list_remove(g->unloading, &g->unloading_count, c);
    c->state = STREAM2_LOADED;
  }
  return true;
}

// Drops a reference; at zero a load under way is cancelled at once, while a loaded container is
// queued and unloaded by a later pump. A release without a reference is ignored, and a failed
// container keeps its state and its error.
void stream2_container_release(stream2_container* c) {
  if (refuse_off_owner("a release") || !valid(c) || c->ref_count == 0) return;
  if (--c->ref_count > 0) return;
  switch (c->state) {
    case STREAM2_LOADING:
      // The container may still be waiting or already reading, so both lists are tried. Afterwards
      // a new reference starts the load from the beginning.
      list_remove(g->pending, &g->pending_count, c);
      list_remove(g->loading, &g->loading_count, c);
      drop_reads(c);
      c->state = STREAM2_NOT_LOADED;
      break;
    case STREAM2_LOADED:
      // A locked container stays loaded with no references. Unlocking it queues the unload that is
      // skipped here.
      if (c->locked) break;
      c->state = STREAM2_UNLOADING;
      g->unloading[g->unloading_count++] = c;
      break;
    default: break;
  }
}

void stream2_container_unload_now(stream2_container* c) {
  stream2_container_release(c);
  // This finishes whatever is queued for unloading, not just this container. If others still hold
  // references to it, it stays loaded.
  if (on_owner()) stream2_finish_unloads();
}

namespace {

// True while another container of the category waits to load or is loading.
bool category_busy(const stream2_container* c) {
  auto other = [c](const stream2_container* each) { return each != c && each->category_number == c->category_number; };
  return std::any_of(g->pending, g->pending + g->pending_count, other) ||
         std::any_of(g->loading, g->loading + g->loading_count, other);
}

}  // namespace

// Blocks until the container has loaded and the rest of its category has settled too. On true the
// caller owns a reference and must release it; on false the reference taken here has already been
// given back.
bool stream2_container_wait(stream2_container* c) {
  if (!stream2_container_add_ref(c)) return false;
  for (;;) {
    stream2_pump();
    bool settled = c->state == STREAM2_LOADED || c->state == STREAM2_FAILED;
    if (settled && !category_busy(c)) break;
    // With nothing in flight and nothing loading there is no completion to wait for: what is
    // pending was put off for lack of memory or request slots.
    if (stream2_requests_in_flight() == 0 && g->loading_count == 0) {
      if (settled) break;  // the rest of the category cannot load now
      stream2_container_release(c);
      msg_set("%s: cannot load now (its allocator has no room)", c->name);
      return false;
    }
    stream2_devices_wait_any(100);
  }
  if (c->state == STREAM2_LOADED) return true;
  // The container has failed, so this only lowers the count. The message is set after it, so the
  // stored error is what the caller reads.
  stream2_container_release(c);
  msg_set("%s: %s", c->name, c->error);
  return false;
}

int stream2_container_state(const stream2_container* c) {
  return valid(c) ? c->state : static_cast<int>(STREAM2_NOT_LOADED);
}

const char* stream2_container_error(const stream2_container* c) {
  return valid(c) && c->state == STREAM2_FAILED ? c->error : "";
}

// Priorities only go up. A pending container gains its place at the next sort, while for one being
// read the requests already queued are raised as well.
void stream2_container_raise_priority(stream2_container* c, uint8_t priority) {
  if (refuse_off_owner("a priority change") || !valid(c) || priority <= c->priority) return;
  c->priority = priority;
  if (c->state != STREAM2_LOADING) return;
  for_each_prim(c, [&](stream2_prim& p) {
    stream2_request_raise_priority(p.cpu_request, priority);
    stream2_request_raise_priority(p.gpu_request, priority);
  });
}

bool stream2_container_memory_needs(stream2_container* c, uint32_t* cpu_bytes, uint32_t* cpu_align, uint32_t* gpu_bytes,
                                    uint32_t* gpu_align) {
  // Can be asked before any load: the directory is read here if it has not been, and the records
  // stay for the load itself.
  if (refuse_off_owner("a memory query") || !valid(c) || !list_prims(c)) return false;
  if (c->cpu_block || c->gpu_block) {
    // The blocks are laid out already; keep their offsets.
    *cpu_align = *gpu_align = 16;
    for_each_prim(c, [&](stream2_prim& p) {
      *cpu_align = std::max(*cpu_align, part_align(p, false));
      *gpu_align = std::max(*gpu_align, part_align(p, true));
    });
  } else if (!lay_out(c, cpu_align, gpu_align)) {
    return false;
  }
  *cpu_bytes = c->cpu_bytes;
  *gpu_bytes = c->gpu_bytes;
  return true;
}

// Bytes read so far and in total. The total is 0 until the prims are known, which for a container
// file is after its directory has been read.
void stream2_container_progress(const stream2_container* c, uint64_t* done, uint64_t* total) {
  *done = *total = 0;
  if (!valid(c)) return;
  for (int i = c->first_prim; i >= 0; i = g->prims[i].next) {
    const stream2_prim& p = g->prims[i];
    *total += uint64_t{p.cpu_size} + p.gpu_size;
    // A loaded container has given its requests back, so their status says nothing; the whole
    // total is reported as done below.
    if (c->state == STREAM2_LOADED) continue;
    if (stream2_request_status(p.cpu_request) == STREAM2_REQUEST_DONE) *done += p.cpu_size;
    if (stream2_request_status(p.gpu_request) == STREAM2_REQUEST_DONE) *done += p.gpu_size;
  }
  if (c->state == STREAM2_LOADED) *done = *total;
}

void stream2_container_lock(stream2_container* c, bool locked) {
  if (refuse_off_owner("a lock") || !valid(c)) return;
  c->locked = locked;
  // Does what the last release left undone while the lock was on. With references still held,
  // unlocking only clears the flag.
  if (!locked && c->ref_count == 0 && c->state == STREAM2_LOADED) {
    c->state = STREAM2_UNLOADING;
    g->unloading[g->unloading_count++] = c;
  }
}

const stream2_prim* stream2_container_first_prim(const stream2_container* c) {
  return valid(c) && c->first_prim >= 0 ? &g->prims[c->first_prim] : nullptr;
}

const stream2_prim* stream2_container_next_prim(const stream2_prim* prim) {
  return prim && prim->next >= 0 ? &g->prims[prim->next] : nullptr;
}

// Takes containers whose reads have ended off the loading list and completes or fails them. The
// index moves on only past one still reading, because a removal shifts the next container into the
// same place.
void stream2_finish_loads() {
  if (!on_owner()) return;
  for (int i = 0; i < g->loading_count;) {
    stream2_container* c = g->loading[i];
    const char* outcome = reads_outcome(c);
    if (!outcome) {
      ++i;
      continue;
    }
    if (*outcome) {
      // The text belongs to a request, and failing the container releases its requests before
      // storing the reason, so it is copied out first.
      char reason[sizeof c->error];
      copy_name(reason, sizeof reason, outcome);
      fail(c, reason);  // takes it off the loading list
      continue;
    }
    list_remove(g->loading, &g->loading_count, c);
    // Requests and file are finished with, but the blocks stay: the callbacks receive pointers
    // into them and the loaded prims may go on using them.
    for_each_prim(c, [](stream2_prim& p) {
      stream2_request_release(p.cpu_request);
      stream2_request_release(p.gpu_request);
      p.cpu_request = p.gpu_request = -1;
    });
    if (c->file) cf_close(c->file);
    c->file = nullptr;
    // Set before the callbacks, so code they call sees a loaded container. A refusal turns it into
    // a failed one.
    c->state = STREAM2_LOADED;
    call_load_callbacks(c);
  }
}

void stream2_queue_loads() {
  if (!on_owner()) return;
  // Highest priority first; equal priorities keep their order.
  std::stable_sort(g->pending, g->pending + g->pending_count,
                   [](const stream2_container* a, const stream2_container* b) { return a->priority > b->priority; });
  // A container that has to wait does not hold up those behind it: the index steps over it and a
  // smaller one may start. In the other two cases it has left the list, so the index stays where
  // it is.
  for (int i = 0; i < g->pending_count && g->loading_count < STREAM2_MAX_LOADING;) {
    stream2_container* c = g->pending[i];
    switch (start_load(c)) {
      case START_QUEUED:
        list_remove(g->pending, &g->pending_count, c);
        g->loading[g->loading_count++] = c;
        break;
      case START_WAIT: ++i; break;
      case START_FAILED: break;  // `fail` took it off the list
    }
  }
}

void stream2_finish_unloads() {
  if (!on_owner()) return;
  // The count is read again each time round, so containers that an unload callback releases are
  // unloaded in the same call. Each is taken off the list before its callbacks run.
  while (g->unloading_count > 0) {
    stream2_container* c = g->unloading[--g->unloading_count];
    unload_now(c);
  }
}

void stream2_pump() {
  if (g_wait_for_reads) {
    stream2_pump_until_idle();
    return;
  }
  // Finishing loads first frees request slots and places on the loading list for the starts that
  // follow. Unloads come last, so memory they free can be used by starts from the next pump on.
  stream2_finish_loads();
  stream2_queue_loads();
  stream2_finish_unloads();
}

void stream2_pump_until_idle() {
  if (!on_owner()) return;
  for (;;) {
    stream2_finish_loads();
    stream2_queue_loads();
    stream2_finish_unloads();
    // Idle means that nothing is loading. Containers waiting for memory may still be pending, and
    // looping on would not bring in any reads for them.
    if (g->loading_count == 0 || !stream2_devices_running()) return;
    // The loads finish together once every read is back, in the order they were queued.
    while (stream2_requests_in_flight() > 0) stream2_devices_wait_any(100);
  }
}

void stream2_set_wait_for_reads(bool wait) { g_wait_for_reads = wait; }

bool stream2_busy() {
  // Off the owner thread, or when not started, the answer is busy, so a caller does not carry on
  // as if the data were there.
  if (!on_owner()) return true;
  return g->pending_count > 0 || g->loading_count > 0;
}

void stream2_set_video_starting(bool starting) {
  if (g) g->video_starting = starting;
}

// Normally any pending or loading container holds a video back. Once a video is being started,
// only those already loading and flagged as blocking do; pending ones no longer count.
bool stream2_blocks_video_start() {
  if (!on_owner()) return true;
  if (!g->video_starting) return g->loading_count > 0 || g->pending_count > 0;
  for (int i = 0; i < g->loading_count; ++i) {
    if (g->loading[i]->flags & STREAM2_FLAG_BLOCKS_VIDEO) return true;
  }
  return false;
}

// Opens a set whose prims are loose files. Sets nest like a stack: entries go to the one opened
// last, and end closes that one.
bool stream2_set_begin(const char* name, stream2_allocator* allocator, int category, uint16_t flags) {
  if (refuse_off_owner("a stream set")) return false;
  if (g->set_count == STREAM2_MAX_OPEN_SETS) {
    msg_set("streaming: %s: two stream sets are open already", name ? name : "");
    return false;
  }
  stream2_container* c = new_container(name, category, allocator);
  if (!c) return false;
  c->is_set = true;
  // Marks the prim list as complete, so a load does not look for a directory file under the set's
  // name.
  c->listed = true;
  c->flags = flags;
  g->sets[g->set_count++] = open_set{c, 0, -1};
  return true;
}

// Adds a loose file and, if its type names a partner that exists, the partner as its GPU part. The
// sizes are taken now and used later to lay out the blocks and size the reads.
bool stream2_set_add(const char* file_name, int stream_type, uint16_t) {
  if (refuse_off_owner("a stream set entry")) return false;
  if (g->set_count == 0) {
    msg_set("streaming: no stream set is open");
    return false;
  }
  open_set& set = g->sets[g->set_count - 1];
  const stream2_type* t = stream_type_get(stream_type);
  if (!t || !t->load || !file_name || strlen(file_name) >= STREAM2_NAME_SIZE) {
    msg_set("streaming: %s: stream type %d not registered or name too long", file_name ? file_name : "", stream_type);
    return false;
  }
  if (set.entries == STREAM2_SET_ENTRIES) {
    msg_set("streaming: %s: the set's table is full (%d)", set.container->name, STREAM2_SET_ENTRIES);
    return false;
  }
  int64_t cpu_size = 0;
  if (!cf_get_file_size(&cpu_size, file_name) || cpu_size > UINT32_MAX) {
    msg_set("streaming: %s: missing or too large", file_name);
    return false;
  }
  int64_t gpu_size = 0;
  const char* dot = strrchr(file_name, '.');
  for (int i = 0; dot && i < STREAM2_EXT_PAIRS; ++i) {
    if (!t->gpu_ext[i][0] || strcasecmp(dot, t->cpu_ext[i]) != 0) continue;
    char gpu_name[STREAM2_NAME_SIZE + 16];
    snprintf(gpu_name, sizeof gpu_name, "%.*s%s", static_cast<int>(dot - file_name), file_name, t->gpu_ext[i]);
    int64_t found = 0;
    // A missing partner is not an error: the GPU size stays 0 and no GPU read is queued.
    if (!cf_get_file_size(&found, gpu_name)) continue;
    if (found > UINT32_MAX) {
      msg_set("streaming: %s: too large", gpu_name);
      return false;
    }
    gpu_size = found;
  }
  // Taken after the checks, so a refused entry uses up no record.
  int index = prim_new();
  if (index < 0) return false;
  stream2_prim& p = g->prims[index];
  copy_name(p.name, sizeof p.name, file_name);
  p.stream_type = static_cast<uint8_t>(stream_type);
  p.cpu_size = static_cast<uint32_t>(cpu_size);
  p.gpu_size = static_cast<uint32_t>(gpu_size);
  stream2_container* c = set.container;
  (set.last_prim < 0 ? c->first_prim : g->prims[set.last_prim].next) = index;
  set.last_prim = index;
  ++set.entries;
  ++c->prim_count;
  return true;
}

// Closes the innermost set and returns its container, not yet loading: the caller has to add a
// reference for that.
stream2_container* stream2_set_end() {
  if (refuse_off_owner("a stream set end")) return nullptr;
  if (g->set_count == 0) {
    msg_set("streaming: no stream set is open");
    return nullptr;
  }
  stream2_container* c = g->sets[--g->set_count].container;
  // The result is ignored on purpose of the return value: without an open collection, or with a
  // full one, the set is still closed and returned.
  container_collect_add(c);
  return c;
}

int stream2_sets_open() { return g ? g->set_count : 0; }

// Opens a caller's array to gather the sets ended from now on. Collections nest, and a set goes to
// the innermost one alone.
bool container_collect_begin(stream2_container** storage, int capacity) {
  if (refuse_off_owner("a collection")) return false;
  if (g->collection_count == STREAM2_MAX_COLLECTIONS || !storage || capacity <= 0) {
    msg_set("streaming: no collection can be opened (%d open)", g->collection_count);
    return false;
  }
  g->collections[g->collection_count++] = collection{storage, capacity, 0};
  return true;
}

bool container_collect_add(stream2_container* c) {
  if (!on_owner() || g->collection_count == 0 || !valid(c)) return false;
  collection& inner = g->collections[g->collection_count - 1];
  // A full collection turns the container away and keeps its count, so the count returned at the
  // end never exceeds the capacity.
  if (inner.count == inner.capacity) return false;
  inner.storage[inner.count++] = c;
  return true;
}

// Closes the innermost collection and returns how many containers it gathered, or -1 when none is
// open. 0 is a normal result for one that stayed empty.
int container_collect_end() {
  if (!on_owner() || g->collection_count == 0) return -1;
  return g->collections[--g->collection_count].count;
}

uint32_t stream2_name_table_find(const char* name) {
  return g && g->running && name ? g->names.find_slot(name) : STREAM2_NAME_NONE;
}

// Reserves a name and returns its slot before a container exists for it. A name already in the
// table, reserved or in use, gives the slot it has.
uint32_t stream2_name_table_add(const char* name) {
  if (refuse_off_owner("a name")) return STREAM2_NAME_NONE;
  if (!name || !*name || strlen(name) >= STREAM2_NAME_SIZE) {
    msg_set("streaming: name empty or too long");
    return STREAM2_NAME_NONE;
  }
  uint32_t slot = g->names.find_slot(name);
  if (slot != STREAM2_NAME_NONE) return slot;
  slot = g->names.insert(name, nullptr);
  if (slot == STREAM2_NAME_NONE) msg_set("streaming: the container name table is full (%d)", STREAM2_MAX_CONTAINERS);
  return slot;
}

stream2_container* stream2_name_table_container(uint32_t slot) {
  return g && g->running && g->names.slot_used(slot) ? g->names.value(slot) : nullptr;
}

// The argument is ignored: there is one list, whatever platform is asked for.
stream2_name_list* stream_lists_get(int) { return g && g->running ? &g->always_loaded : nullptr; }

// Passes the names in a text file to the visitor, one per line, in order. The first bad line, or a
// visitor that returns false, ends the reading with false; names before it have been visited
// already and are not taken back.
bool stream_list_read(const char* list_name, stream_list_visitor visit, void* context) {
  cfile* file = cf_open(list_name, "rt");
  if (!file) return false;
  char line[256];
  bool ok = true;
  for (int number = 1; ok && cf_read_line(line, sizeof line, file); ++number) {
    // No line end before the end of the file means the buffer cut the line short. The last line of
    // a file may lack its line end.
    if (!strchr(line, '\n') && !cf_eof(file)) {
      // Refused whole: the rest of the line must not pass for a second name.
      msg_set("%s: line %d: longer than %zu bytes", list_name, number, sizeof line - 1);
      ok = false;
      break;
    }
    // Trims blanks at both ends in place. The name points into the line buffer, so a visitor that
    // wants to keep it past its return must copy it.
    char* name = line + strspn(line, " \t");
    name[strcspn(name, "\r\n")] = 0;
    for (size_t n = strlen(name); n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t'); --n) name[n - 1] = 0;
    // Blank lines and lines starting with # are skipped but still counted, so the numbers in
    // messages match the file.
    if (!*name || *name == '#') continue;
    if (strlen(name) >= STREAM2_NAME_SIZE) {
      msg_set("%s: line %d: name longer than %zu characters", list_name, number, STREAM2_NAME_SIZE - 1);
      ok = false;
    } else if (!path_is_safe_relative(name)) {
      msg_set("%s: line %d: \"%s\" is not a safe data name (absolute, or leaves the data folder)", list_name, number,
              name);
      ok = false;
    } else {
      ok = visit(name, number, context);
    }
  }
  cf_close(file);
  return ok;
}

bool stream_list_load(const char* list_name, stream2_name_list* table, int platform, int) {
  if (refuse_off_owner("a stream list")) return false;
  struct target {
    // Carries the list's name and the table through the visitor's context pointer, since a lambda
    // passed as a plain function pointer cannot capture them.
    const char* list_name;
    stream2_name_list* table;
  } to{list_name, table ? table : stream_lists_get(platform)};
  return stream_list_read(
      list_name,
      [](const char* name, int number, void* context) {
        target* t = static_cast<target*>(context);
        if (t->table->insert(name) != stream2_name_list::NONE) return true;
        msg_set("%s: line %d: the list is full (%d names)", t->list_name, number, STREAM2_LIST_NAMES);
        return false;
      },
      &to);
}

uint32_t name_table_find(const stream2_name_list* table, const char* name) {
  return table && name ? table->find_slot(name) : STREAM2_NAME_NONE;
}

int stream2_container_count() { return g && g->running ? g->container_count : 0; }
int stream2_prims_used() { return g ? g->prims_used : 0; }

// Adds up the reference counts of the containers: counts of 2, 0 and 1 give 3. Useful for spotting
// references that were not given back.
int stream2_references_held() {
  int total = 0;
  for (int i = 0; g && i < g->container_count; ++i) total += g->containers[i].ref_count;
  return total;
}
