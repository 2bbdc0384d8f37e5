/*
 * Runs zlib streams on a bump arena, so zlib's many small allocations cost nothing to free and
 * vanish together when the stream ends. A stream's init claims the named pool for its direction or
 * falls back to the record's own bytes, and puts the z_stream there first; run calls then move
 * data, and end closes zlib before giving the memory back. Progress is reported as bytes consumed
 * and produced, so callers loop by advancing their own positions. The whole-buffer inflate tries
 * libdeflate first and uses the stream path when that does not succeed.
 */
#include "base/compress.h"

#include <atomic>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <zlib.h>

#include "base/message.h"

namespace {

// Set while a stream holds the named pool of that direction.
std::atomic<bool> g_named_held[2];

// Index into g_named_held: 0 for compressing, 1 for any other name.
int direction(const char* name) { return strcmp(name, "World compress stream") == 0 ? 0 : 1; }

voidpf pool_alloc(voidpf opaque, uInt items, uInt size) {
  zlib_stream_pool* pool = static_cast<zlib_stream_pool*>(opaque);
  // Rounds up to a multiple of 16, so 100 bytes take 112 and the next block in `bytes` starts
  // aligned too.
  size_t bytes = (static_cast<size_t>(items) * size + 15) & ~static_cast<size_t>(15);
  // `used` never exceeds the pool size, so the subtraction cannot wrap as adding `bytes` to `used`
  // might. The limit also holds for a named pool.
  if (bytes > ZLIB_STREAM_POOL_SIZE - pool->used) return Z_NULL;
  void* p = pool->named ? pool->named->allocate(bytes, 16) : pool->bytes + pool->used;
  if (!p) return Z_NULL;
  pool->used += bytes;
  // `peak` survives pool_release, so it covers every stream this record has run.
  if (pool->used > pool->peak) pool->peak = pool->used;
  return p;
}

// Blocks go back all at once when the stream ends.
void pool_free(voidpf, voidpf) {}

// Empties the arena and lets go of the named pool.
void pool_release(zlib_stream_pool* pool) {
  if (pool->named) {
    // The pool is rewound before its flag is cleared; the other way round, a new stream could take
    // the pool and have its blocks released by this one.
    pool->named->release_to_mark(pool->named_mark);
    pool->named = nullptr;
    g_named_held[direction(pool->name)].store(false);
  }
  pool->used = 0;
}

// Takes the named pool when it exists and is free.
void pool_take_named(zlib_stream_pool* pool) {
  std::atomic<bool>& held = g_named_held[direction(pool->name)];
  // exchange returns the previous value: true means another stream holds the pool, and its flag
  // must stay set.
  if (held.exchange(true)) return;
  pool->named = mempool_find(pool->name);
  if (pool->named)
    pool->named_mark = pool->named->get_mark();
  else
    held.store(false);
}

// Places the z_stream itself at the start of the arena.
z_stream* pool_stream(zlib_stream_pool* pool, const char* name) {
  // The name has to be set first, because the claim picks its flag by it.
  pool->name = name;
  pool->used = 0;
  pool_take_named(pool);
  z_stream* s = static_cast<z_stream*>(pool_alloc(pool, 1, sizeof(z_stream)));
  if (!s) {  // the named pool is locked or owned by another thread
    // Releasing clears `named`, so the retry below draws from the record's own `bytes`.
    pool_release(pool);
    s = static_cast<z_stream*>(pool_alloc(pool, 1, sizeof(z_stream)));
  }
  // zlib's init calls read the allocator fields, and inflateInit the input fields as well, so they
  // must hold defined values beforehand.
  memset(s, 0, sizeof *s);
  s->zalloc = pool_alloc;
  s->zfree = pool_free;
  s->opaque = pool;
  return s;
}

// zlib counts in uInt, which may be narrower than size_t. Larger buffers go in pieces of at most 1
// GiB, and the caller sees from `consumed` and `produced` how far a call got.
uInt clamp_uint(size_t n) { return n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n); }

zlib_status finish_run(z_stream* s, int rc, const uint8_t* in, const uint8_t* out, size_t* consumed, size_t* produced,
                       const char* what) {
  *consumed = static_cast<size_t>(s->next_in - in);
  *produced = static_cast<size_t>(s->next_out - out);
  if (rc == Z_STREAM_END) return ZLIB_END;
  // Z_BUF_ERROR only means that no progress was possible with these buffers; the stream can go on.
  // A caller that has nothing more to give must notice the zero counts itself.
  if (rc == Z_OK || rc == Z_BUF_ERROR) return ZLIB_MORE;
  msg_set("%s failed: %s", what, s->msg ? s->msg : "damaged stream");
  return ZLIB_ERROR;
}

}  // namespace

bool zlib_deflater_init(zlib_deflater* d, int level) {
  // Ending first lets a used record be started again; on a new one it has nothing to close. It
  // also leaves `stream` null if the start fails, so a later end does not call deflateEnd.
  zlib_deflater_end(d);
  z_stream* s = pool_stream(&d->pool, "World compress stream");
  if (deflateInit(s, level) != Z_OK) {
    pool_release(&d->pool);
    msg_set("cannot start a compress stream (level %d)", level);
    return false;
  }
  d->stream = s;
  return true;
}

zlib_status zlib_deflater_run(zlib_deflater* d, const void* in, size_t in_size, void* out, size_t out_capacity,
                              bool finish, size_t* consumed, size_t* produced) {
  *consumed = *produced = 0;
  z_stream* s = static_cast<z_stream*>(d->stream);
  if (!s) {
    msg_set("compress stream not started");
    return ZLIB_ERROR;
  }
  const uint8_t* src = static_cast<const uint8_t*>(in);
  uint8_t* dst = static_cast<uint8_t*>(out);
  s->next_in = const_cast<Bytef*>(src);
  s->avail_in = clamp_uint(in_size);
  s->next_out = dst;
  s->avail_out = clamp_uint(out_capacity);
  // When the input was clamped, Z_FINISH must wait for the last piece, or the stream would be
  // closed with the rest of the input missing.
  bool last = finish && s->avail_in == in_size;
  int rc = deflate(s, last ? Z_FINISH : Z_NO_FLUSH);
  return finish_run(s, rc, src, dst, consumed, produced, "compress");
}

void zlib_deflater_end(zlib_deflater* d) {
  // The z_stream lies inside the arena, so zlib must be done with it before pool_release.
  if (d->stream) deflateEnd(static_cast<z_stream*>(d->stream));
  d->stream = nullptr;
  pool_release(&d->pool);
}

bool zlib_inflater_init(zlib_inflater* z) {
  zlib_inflater_end(z);
  z_stream* s = pool_stream(&z->pool, "World decompress stream");
  if (inflateInit(s) != Z_OK) {
    pool_release(&z->pool);
    msg_set("cannot start a decompress stream");
    return false;
  }
  z->stream = s;
  return true;
}

zlib_status zlib_inflater_run(zlib_inflater* z, void* out, size_t out_capacity, const void* in, size_t in_size,
                              size_t* consumed, size_t* produced) {
  *consumed = *produced = 0;
  z_stream* s = static_cast<z_stream*>(z->stream);
  if (!s) {
    msg_set("decompress stream not started");
    return ZLIB_ERROR;
  }
  // zlib refuses null buffers even when empty.
  static uint8_t none;
  const uint8_t* src = in ? static_cast<const uint8_t*>(in) : &none;
  uint8_t* dst = out ? static_cast<uint8_t*>(out) : &none;
  s->next_in = const_cast<Bytef*>(src);
  // With a null buffer the count is forced to 0, so `none` only lends its address.
  s->avail_in = in ? clamp_uint(in_size) : 0;
  s->next_out = dst;
  s->avail_out = out ? clamp_uint(out_capacity) : 0;
  int rc = inflate(s, Z_NO_FLUSH);
  // No dictionary is ever supplied, so a stream that asks for one is treated as damaged.
  if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
  return finish_run(s, rc, src, dst, consumed, produced, "decompress");
}

void zlib_inflater_end(zlib_inflater* z) {
  if (z->stream) inflateEnd(static_cast<z_stream*>(z->stream));
  z->stream = nullptr;
  pool_release(&z->pool);
}

namespace {

// The stream decoder over a whole buffer; it tells why a stream is refused.
bool inflate_exact_through_stream(void* out, size_t out_size, const void* in, size_t in_size) {
  // The record embeds the whole fallback arena, so it lives on the heap and is reused for later
  // calls on the same thread.
  thread_local std::unique_ptr<zlib_inflater> inflater;
  if (!inflater) inflater.reset(new zlib_inflater);
  zlib_inflater* z = inflater.get();
  if (!zlib_inflater_init(z)) return false;
  uint8_t* dst = static_cast<uint8_t*>(out);
  const uint8_t* src = static_cast<const uint8_t*>(in);
  size_t done_in = 0, done_out = 0;
  zlib_status st = ZLIB_MORE;
  while (st == ZLIB_MORE) {
    size_t used = 0, made = 0;
    st = zlib_inflater_run(z, dst + done_out, out_size - done_out, src + done_in, in_size - done_in, &used, &made);
    done_in += used;
    done_out += made;
    // Both buffers are passed whole on each turn, so a turn without progress would repeat forever.
    if (st == ZLIB_MORE && used == 0 && made == 0) {
      // Input used up: the stream's end is missing; else the output is full before the end.
      msg_set(done_in == in_size ? "compressed data ends early" : "compressed data expands past its stated size");
      st = ZLIB_ERROR;
    }
  }
  zlib_inflater_end(z);
  if (st != ZLIB_END) return false;
  // The stream can end with input left over or the output not filled; 90 bytes where 100 were
  // stated is refused.
  if (done_out != out_size || done_in != in_size) {
    msg_set("compressed data gives %zu of %zu bytes, uses %zu of %zu", done_out, out_size, done_in, in_size);
    return false;
  }
  return true;
}

}  // namespace

bool zlib_inflate_exact(void* out, size_t out_size, const void* in, size_t in_size) {
  // A whole stream into a whole buffer: libdeflate's one-shot decoder is much faster than a zlib
  // stream and checks the same header and checksum. Refused data goes through the stream decoder,
  // which names the fault (libdeflate only says that the data is bad).
  struct free_decompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local std::unique_ptr<libdeflate_decompressor, free_decompressor> decompressor;
  if (!decompressor) decompressor.reset(libdeflate_alloc_decompressor());
  if (decompressor && in && out) {
    size_t done_in = 0, done_out = 0;
    libdeflate_result rc =
        libdeflate_zlib_decompress_ex(decompressor.get(), in, in_size, out, out_size, &done_in, &done_out);
    // Because `done_out` is asked for, libdeflate also reports success for output shorter than the
    // buffer, so both sizes are compared here.
    if (rc == LIBDEFLATE_SUCCESS && done_in == in_size && done_out == out_size) return true;
  }
  return inflate_exact_through_stream(out, out_size, in, in_size);
}

bool zlib_deflate_all(std::vector<uint8_t>* out, const void* in, size_t in_size, int level) {
  std::unique_ptr<zlib_deflater> d(new zlib_deflater);
  if (!zlib_deflater_init(d.get(), level)) return false;
  const uint8_t* src = static_cast<const uint8_t*>(in);
  size_t start = out->size();
  size_t done_in = 0;
  zlib_status st = ZLIB_MORE;
  while (st == ZLIB_MORE) {
    // Half the remaining input plus 64 KiB: 100,000 bytes left gives 115,536 of room. If that
    // fills up, the next turn adds more.
    size_t room = 65536 + (in_size - done_in) / 2;
    size_t at = out->size();
    out->resize(at + room);
    size_t used = 0, made = 0;
    st = zlib_deflater_run(d.get(), src + done_in, in_size - done_in, out->data() + at, room, true, &used, &made);
    done_in += used;
    // Trims the unused room, so the next turn continues right behind the bytes made.
    out->resize(at + made);
  }
  zlib_deflater_end(d.get());
  // On failure the caller's vector gets back its earlier length and content.
  if (st != ZLIB_END) out->resize(start);
  return st == ZLIB_END;
}
