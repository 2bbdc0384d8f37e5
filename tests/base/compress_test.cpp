/*
 * Checks zlib compression in both directions, as streams fed through small windows and as one-shot
 * calls on whole buffers. A stream is initialised, run until it stops returning ZLIB_MORE, and
 * then ended, which gives back its working memory. That memory comes from a shared named pool when
 * one is free and from the stream's own arena otherwise. The one-shot inflate succeeds only when
 * the input ends exactly where the stream does and the output has exactly the stated size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/compress.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/random.h"

namespace {

// Repeatable data that shrinks but not to almost nothing: in each run of 97 bytes the first 60
// cycle through 13 letters and the other 37 are random from a fixed seed.
std::vector<uint8_t> sample(size_t size) {
  std::vector<uint8_t> out(size);
  mt_random_generator rng(7);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i % 97 < 60 ? 'a' + i % 13 : rng.next() & 0xff);
  return out;
}

}  // namespace

// Streams through small windows on both sides, as the zone state and save writers do.
TEST(compress, level_one_streams_round_trip_in_small_chunks_within_the_pool) {
  std::vector<uint8_t> input = sample(300000);
  auto d = std::make_unique<zlib_deflater>();
  ASSERT_TRUE(zlib_deflater_init(d.get(), 1));
  std::vector<uint8_t> packed;
  size_t fed = 0;
  zlib_status st = ZLIB_MORE;
  while (st == ZLIB_MORE) {
    uint8_t window[1000];
    // A call may take less than it is offered, so only the used count moves the input on. Once all
    // input is taken the chunk is 0 and the last-input flag stays true, and the loop goes on
    // emptying the stream until ZLIB_END.
    size_t chunk = std::min<size_t>(4096, input.size() - fed), used = 0, made = 0;
    st = zlib_deflater_run(d.get(), input.data() + fed, chunk, window, sizeof window, fed + chunk == input.size(),
                           &used, &made);
    fed += used;
    packed.insert(packed.end(), window, window + made);
  }
  ASSERT_EQ(st, ZLIB_END);
  EXPECT_LE(d->pool.peak, ZLIB_STREAM_POOL_SIZE);
  zlib_deflater_end(d.get());
  EXPECT_LT(packed.size(), input.size());

  auto z = std::make_unique<zlib_inflater>();
  ASSERT_TRUE(zlib_inflater_init(z.get()));
  std::vector<uint8_t> back;
  size_t read = 0;
  st = ZLIB_MORE;
  while (st == ZLIB_MORE) {
    // Window and chunk sizes differ from the packing side, so block limits there can't line up
    // with these.
    uint8_t window[777];
    size_t chunk = std::min<size_t>(500, packed.size() - read), used = 0, made = 0;
    st = zlib_inflater_run(z.get(), window, sizeof window, packed.data() + read, chunk, &used, &made);
    read += used;
    back.insert(back.end(), window, window + made);
  }
  // Ended before the status check, since a failing ASSERT leaves the test at once and would skip
  // it.
  zlib_inflater_end(z.get());
  ASSERT_EQ(st, ZLIB_END);
  EXPECT_EQ(back, input);
}

TEST(compress, one_shot_inflate_refuses_damage_and_wrong_sizes) {
  std::vector<uint8_t> input = sample(5000), packed;
  ASSERT_TRUE(zlib_deflate_all(&packed, input.data(), input.size(), 9));
  // One byte more than the data, so that the call asking for one byte too many still has a buffer
  // of that size.
  std::vector<uint8_t> out(input.size() + 1);
  ASSERT_TRUE(zlib_inflate_exact(out.data(), input.size(), packed.data(), packed.size()));
  EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));

  EXPECT_FALSE(zlib_inflate_exact(out.data(), input.size() - 1, packed.data(), packed.size()));
  EXPECT_FALSE(zlib_inflate_exact(out.data(), input.size() + 1, packed.data(), packed.size()));
  EXPECT_FALSE(zlib_inflate_exact(out.data(), input.size(), packed.data(), packed.size() - 1));
  std::vector<uint8_t> damaged = packed;
  damaged[damaged.size() / 2] ^= 0x55;
  damaged[3] ^= 0xff;
  EXPECT_FALSE(zlib_inflate_exact(out.data(), input.size(), damaged.data(), damaged.size()));
  EXPECT_NE(std::string(thread_scratch_text()), "");
  EXPECT_FALSE(zlib_inflate_exact(out.data(), 0, "junk", 4));
}

// Each way a whole stream can be wrong is refused with its own reason.
TEST(compress, one_shot_inflate_names_the_reason_for_each_refusal) {
  std::vector<uint8_t> input = sample(70000), packed;
  ASSERT_TRUE(zlib_deflate_all(&packed, input.data(), input.size(), 6));
  // Gives a copy with the chosen bits flipped in one byte. In a zlib stream byte 0 belongs to the
  // checked header and the last byte to the Adler-32 checksum, so the position selects which check
  // fails.
  auto with = [&](size_t at, uint8_t flip) {
    std::vector<uint8_t> copy = packed;
    copy[at] ^= flip;
    return copy;
  };
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0);
  const struct {
    const char* what;
    std::vector<uint8_t> stream;
    size_t out_size;
    const char* reason;
  } cases[] = {
      {"exact", packed, input.size(), ""},
      {"one byte short", packed, input.size() - 1, "compressed data expands past its stated size"},
      {"one byte long", packed, input.size() + 1, "compressed data gives 70000 of 70001 bytes"},
      {"trailing byte", trailing, input.size(), "uses "},
      {"truncated", std::vector<uint8_t>(packed.begin(), packed.end() - 5), input.size(), "ends early"},
      {"checksum", with(packed.size() - 1, 0x01), input.size(), "decompress failed: incorrect data check"},
      {"header", with(0, 0x10), input.size(), "decompress failed: incorrect header check"},
      {"body", with(packed.size() / 2, 0x55), input.size(), "decompress failed: "},
      {"empty", {}, input.size(), "ends early"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out(c.out_size);
    // Clears the text so that a reason left by the previous case can't satisfy this one.
    msg_clear();
    bool ok = zlib_inflate_exact(out.data(), out.size(), c.stream.data(), c.stream.size());
    // An empty reason marks the case that must succeed. For it the search below matches any text,
    // so this line is its real check.
    EXPECT_EQ(ok, *c.reason == 0) << c.what;
    EXPECT_NE(strstr(thread_scratch_text(), c.reason), nullptr) << c.what << ": " << thread_scratch_text();
    if (ok) {
      EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin())) << c.what;
    }
  }
}

// With the world's named pools made, one stream per direction draws on them and gives everything
// back at its end; a second stream at the same time, or one finding the pool locked, uses its own arena.
TEST(compress, streams_use_the_named_world_pools_one_at_a_time) {
  ASSERT_TRUE(named_pools_create());
  auto* world = static_cast<static_mempool_base*>(mempool_find("World compress stream"));
  ASSERT_NE(world, nullptr);
  // Other users may already hold part of the pool, so later checks compare with this level and not
  // with 0.
  size_t before = world->used();
  std::vector<uint8_t> input = sample(100000), first, second;
  auto a = std::make_unique<zlib_deflater>(), b = std::make_unique<zlib_deflater>();
  ASSERT_TRUE(zlib_deflater_init(a.get(), 1));
  ASSERT_TRUE(zlib_deflater_init(b.get(), 1));
  EXPECT_EQ(a->pool.named, world);
  // No named pool means the stream works from its own arena.
  EXPECT_EQ(b->pool.named, nullptr);
  EXPECT_EQ(world->used(), before + a->pool.used);
  for (auto [d, out] : {std::pair{a.get(), &first}, std::pair{b.get(), &second}}) {
    out->resize(input.size());
    size_t used = 0, made = 0;
    // The output has the size of the input, which is enough for this compressible data, so a
    // single call flagged as last finishes the stream.
    EXPECT_EQ(zlib_deflater_run(d, input.data(), input.size(), out->data(), out->size(), true, &used, &made), ZLIB_END);
    out->resize(made);
  }
  // Where the working memory comes from must not change the compressed bytes.
  EXPECT_EQ(first, second);
  // Reaching the end of the data frees nothing yet; the pool drops back only when the stream is
  // ended.
  EXPECT_GT(world->used(), before + 0x30000);
  zlib_deflater_end(a.get());
  EXPECT_EQ(world->used(), before);

  // Re-starting a stream that still runs lets go of the pool first.
  ASSERT_TRUE(zlib_deflater_init(b.get(), 1));
  EXPECT_EQ(b->pool.named, world);
  // Initialised again without an end. If the old hold were kept, the pool would look taken and the
  // stream would fall back to its own arena.
  ASSERT_TRUE(zlib_deflater_init(b.get(), 1));
  EXPECT_EQ(b->pool.named, world);
  zlib_deflater_end(b.get());
  EXPECT_EQ(world->used(), before);

  // The pool is free here but locked, and init goes on with its own arena instead of failing.
  world->lock();
  ASSERT_TRUE(zlib_deflater_init(a.get(), 1));
  EXPECT_EQ(a->pool.named, nullptr);
  zlib_deflater_end(a.get());
  world->unlock();

  auto z = std::make_unique<zlib_inflater>();
  ASSERT_TRUE(zlib_inflater_init(z.get()));
  // Inflating has a separate pool, so one stream of each direction can use a named pool at the
  // same time.
  EXPECT_EQ(z->pool.named, mempool_find("World decompress stream"));
  std::vector<uint8_t> back(input.size());
  size_t used = 0, made = 0;
  EXPECT_EQ(zlib_inflater_run(z.get(), back.data(), back.size(), first.data(), first.size(), &used, &made), ZLIB_END);
  EXPECT_EQ(back, input);
  zlib_inflater_end(z.get());
  EXPECT_TRUE(zlib_inflate_exact(back.data(), back.size(), first.data(), first.size()));
  // Must stay last: every stream above has been ended, so none still holds memory from the pools.
  named_pools_destroy();
}
