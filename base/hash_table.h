#pragma once
// Fixed-capacity chained hash tables. Slots double as buckets: a key's bucket is its hash modulo the
// capacity. Each slot has a next link serving both its bucket chain and the free list; links are one
// byte for tables of at most 255 slots (0xff = none) and two bytes otherwise (0xffff = none).
//
// Stored image (little-endian, bit-exact; written by `write`, read back by `read_image`):
//   u32 table pointer word (written 0, ignored on read) | link free-list head | link x N bucket heads |
//   link x N next links | zero pad to a multiple of the key size | key x N (u32, or u64 for 64-bit
//   keys) | (data tables, from a 4-aligned sink position) values
// Inserting takes the free-list head and links it at the front of its bucket; removing relinks the
// predecessor (or the bucket head) to the successor and puts the slot at the front of the free list.

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/byte_stream.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/text.h"

template <uint32_t N>
using hash_link_t = std::conditional_t<(N <= 255), uint8_t, uint16_t>;

// Integer keys (32 or 64 bits) hashed with HASH; the stored key word is the key.
template <typename K, uint32_t (*HASH)(K, uint32_t)>
struct integer_key_policy {
  static_assert(sizeof(K) == 4 || sizeof(K) == 8, "integer keys are 32 or 64 bits");
  using key_type = K;
  using stored_type = K;
  static constexpr bool READABLE = true;
  static constexpr size_t KEY_BYTES = sizeof(K);
  static uint32_t hash(K key, uint32_t n) { return HASH(key, n); }
  static bool equal(const stored_type& stored, K key) { return stored == key; }
  static void store(stored_type& stored, K key) { stored = key; }
  static K view(const stored_type& stored) { return stored; }
  static uint64_t word(const stored_type& stored) { return stored; }
  static K from_word(uint64_t word) { return static_cast<K>(word); }
};

inline uint32_t uint_hash_bucket(uint32_t key, uint32_t n) { return uint_hash(key, static_cast<int32_t>(n)); }

// Object handles and other 32-bit keys: uint_hash.
using uint_key_policy = integer_key_policy<uint32_t, uint_hash_bucket>;
// Keys that are their own hash (null_hash), taken modulo the table size: small dense numbers such
// as vertex format indices.
inline uint32_t null_hash_bucket(uint32_t key, uint32_t n) { return n ? key % n : 0; }
using null_key_policy = integer_key_policy<uint32_t, null_hash_bucket>;
// 32-bit keys of the integer-keyed table types (destroyable shapes, fader owners): hash_uint.
using hash_uint_key_policy = integer_key_policy<uint32_t, hash_uint>;
// 64-bit asset keys: uint64_hash (character meshes, morphs, materials) or hash_uint64 (static meshes).
using uint64_key_policy = integer_key_policy<uint64_t, uint64_hash>;
using hash_uint64_key_policy = integer_key_policy<uint64_t, hash_uint64>;

// Text keys copied into the table (at most LEN - 1 characters kept), compared case-insensitively and
// hashed with string_hash over the kept characters. In an image the key word was a process address:
// it is written as 0, so such images cannot be read back.
template <uint32_t LEN>
struct string_key_policy {
  using key_type = const char*;
  struct stored_type {
    char text[LEN];
  };
  static constexpr bool READABLE = false;
  static constexpr size_t KEY_BYTES = 4;
  static uint32_t hash(const char* key, uint32_t n) {
    stored_type kept;
    store(kept, key);
    return string_hash(kept.text, n);
  }
  static bool equal(const stored_type& stored, const char* key) {
    return key && strncasecmp(stored.text, key, LEN - 1) == 0;
  }
  static void store(stored_type& stored, const char* key) {
    str_ncopy(stored.text, key, LEN);  // longer keys keep their first LEN - 1 characters
  }
  static const char* view(const stored_type& stored) { return stored.text; }
  static uint64_t word(const stored_type&) { return 0; }
};

// Writes a value array entry; 4-byte arithmetic values little-endian, other records as their bytes.
template <typename V>
void hash_value_write(byte_writer& out, const V& value) {
  if constexpr (std::is_arithmetic_v<V> && sizeof(V) == 4) {
    uint32_t word;
    memcpy(&word, &value, 4);
    out.u32(word);
  } else {
    static_assert(std::is_trivially_copyable_v<V>, "stored values must be plain records");
    out.bytes(&value, sizeof value);
  }
}

template <typename V>
void hash_value_read(byte_reader& in, V& value) {
  if constexpr (std::is_arithmetic_v<V> && sizeof(V) == 4) {
    uint32_t word = in.u32();
    memcpy(&value, &word, 4);
  } else {
    in.bytes(&value, sizeof value);
  }
}

template <typename Policy, uint32_t N>
class hash_table {
  static_assert(N >= 1 && N <= 65535, "hash tables hold 1 to 65535 slots");

 public:
  using key_type = typename Policy::key_type;
  using link_type = hash_link_t<N>;
  static constexpr uint32_t CAPACITY = N;
  static constexpr uint32_t NONE = N <= 255 ? 0xff : 0xffff;
  static constexpr size_t LINKS_SIZE = 4 + sizeof(link_type) * (1 + 2 * size_t{N});
  static constexpr size_t KEY_BYTES = Policy::KEY_BYTES;
  static constexpr size_t KEYS_OFFSET = (LINKS_SIZE + KEY_BYTES - 1) & ~(KEY_BYTES - 1);
  // Bytes of the table part of the image.
  static constexpr size_t IMAGE_SIZE = KEYS_OFFSET + KEY_BYTES * size_t{N};

  hash_table() { clear(); }
  virtual ~hash_table() = default;

  void clear() {
    free_head_ = 0;
    for (uint32_t i = 0; i < N; ++i) {
      heads_[i] = static_cast<link_type>(NONE);
      links_[i] = static_cast<link_type>(i + 1 < N ? i + 1 : NONE);
      used_[i] = 0;
    }
    count_ = 0;
  }

  uint32_t bucket_of(key_type key) const { return Policy::hash(key, N); }

  // The key's slot, or `none`.
  uint32_t find_slot(key_type key) const { return find_in_bucket(bucket_of(key), key); }
  uint32_t find_in_bucket(uint32_t bucket, key_type key) const {
    if (bucket >= N) return NONE;
    for (uint32_t slot = heads_[bucket]; slot != NONE; slot = links_[slot])
      if (Policy::equal(keys_[slot], key)) return slot;
    return NONE;
  }
  bool contains(key_type key) const { return find_slot(key) != NONE; }

  // The key's slot when present; else a new slot at the front of its bucket, or `none` when full.
  uint32_t insert(key_type key) {
    uint32_t bucket = bucket_of(key);
    uint32_t slot = find_in_bucket(bucket, key);
    if (slot != NONE) return slot;
    return link_new(bucket, key);
  }

  // Unlinks the key; its slot (now at the front of the free list), or `none` when absent.
  uint32_t remove(key_type key) {
    uint32_t bucket = bucket_of(key);
    uint32_t previous = NONE;
    for (uint32_t slot = heads_[bucket]; slot != NONE; previous = slot, slot = links_[slot]) {
      if (!Policy::equal(keys_[slot], key)) continue;
      if (previous == NONE)
        heads_[bucket] = links_[slot];
      else
        links_[previous] = links_[slot];
      links_[slot] = free_head_;
      free_head_ = static_cast<link_type>(slot);
      used_[slot] = 0;
      --count_;
      return slot;
    }
    return NONE;
  }

  // Used slots in slot order: first(), then next(slot) until `none`.
  uint32_t first() const { return next_used(0); }
  uint32_t next(uint32_t slot) const { return slot + 1 < N ? next_used(slot + 1) : NONE; }
  bool slot_used(uint32_t slot) const { return slot < N && used_[slot]; }
  key_type key(uint32_t slot) const { return Policy::view(keys_[slot]); }
  uint32_t count() const { return count_; }
  bool full() const { return free_head_ == NONE; }
  uint32_t free_head() const { return free_head_; }
  uint32_t bucket_head(uint32_t bucket) const { return heads_[bucket]; }
  uint32_t next_link(uint32_t slot) const { return links_[slot]; }

  // Writes the table part of the image; false when the sink fails.
  bool write(data_sink& sink) const {
    byte_writer out(sink);
    int64_t start = out.tell();
    out.u32(0);
    write_link(out, free_head_);
    for (uint32_t i = 0; i < N; ++i) write_link(out, heads_[i]);
    for (uint32_t i = 0; i < N; ++i) write_link(out, links_[i]);
    out.zeros(KEYS_OFFSET - static_cast<size_t>(out.tell() - start));
    for (uint32_t i = 0; i < N; ++i) {
      if constexpr (KEY_BYTES == 8)
        out.u64(Policy::word(keys_[i]));
      else
        out.u32(static_cast<uint32_t>(Policy::word(keys_[i])));
    }
    return out.ok;
  }

  // Rebuilds the table from the table part of an image. Every link must be in range, the free list
  // and the chains must cover each slot exactly once, and each key must sit in its own bucket once.
  // A bad image is refused (false, reason naming `what`) and leaves the table cleared.
  bool read_image(byte_reader& in, const char* what) {
    static_assert(Policy::READABLE, "this key type cannot be read back from an image");
    size_t start = in.pos;
    if (!in.can_read(IMAGE_SIZE)) return refuse(what, "is shorter than the table");
    in.u32();
    link_type free_head = read_link(in);
    for (uint32_t i = 0; i < N; ++i) heads_[i] = read_link(in);
    for (uint32_t i = 0; i < N; ++i) links_[i] = read_link(in);
    in.seek(start + KEYS_OFFSET);
    for (uint32_t i = 0; i < N; ++i) keys_[i] = Policy::from_word(KEY_BYTES == 8 ? in.u64() : in.u32());
    free_head_ = free_head;
    return validate(what);
  }

 protected:
  uint32_t link_new(uint32_t bucket, key_type key) {
    uint32_t slot = free_head_;
    if (slot == NONE) {
      msg_set("hash table of %u slots is full", N);
      return NONE;
    }
    free_head_ = links_[slot];
    links_[slot] = heads_[bucket];
    heads_[bucket] = static_cast<link_type>(slot);
    Policy::store(keys_[slot], key);
    used_[slot] = 1;
    ++count_;
    return slot;
  }

  bool refuse(const char* what, const char* reason) {
    msg_set("%s: hash table image %s", what ? what : "hash table", reason);
    clear();
    return false;
  }

 private:
  static void write_link(byte_writer& out, uint32_t link) {
    if constexpr (sizeof(link_type) == 1)
      out.u8(static_cast<uint8_t>(link));
    else
      out.u16(static_cast<uint16_t>(link));
  }
  static link_type read_link(byte_reader& in) {
    if constexpr (sizeof(link_type) == 1)
      return in.u8();
    else
      return in.u16();
  }

  uint32_t next_used(uint32_t slot) const {
    for (; slot < N; ++slot)
      if (used_[slot]) return slot;
    return NONE;
  }

  // Walks a chain marking slots; false on an out-of-range link or a slot seen before.
  bool walk(uint32_t slot, uint8_t mark, uint32_t bucket) {
    for (; slot != NONE; slot = links_[slot]) {
      if (slot >= N || used_[slot]) return false;
      used_[slot] = mark;
      if (mark == 1) {
        if (Policy::hash(keys_[slot], N) != bucket) return false;
        for (uint32_t other = heads_[bucket]; other != slot; other = links_[other])
          if (Policy::equal(keys_[other], Policy::view(keys_[slot]))) return false;
        ++count_;
      }
    }
    return true;
  }

  bool validate(const char* what) {
    for (uint32_t i = 0; i < N; ++i) used_[i] = 0;
    count_ = 0;
    for (uint32_t bucket = 0; bucket < N; ++bucket)
      if (!walk(heads_[bucket], 1, bucket)) return refuse(what, "has a broken bucket chain");
    if (!walk(free_head_, 2, 0)) return refuse(what, "has a broken free list");
    for (uint32_t i = 0; i < N; ++i) {
      if (!used_[i]) return refuse(what, "leaves a slot out of every chain");
      if (used_[i] == 2) used_[i] = 0;
    }
    return true;
  }

  link_type free_head_;
  link_type heads_[N];
  link_type links_[N];
  typename Policy::stored_type keys_[N];
  uint8_t used_[N];  // not part of the image: iteration in slot order
  uint32_t count_ = 0;
};

// A table with a value per slot.
template <typename Policy, typename V, uint32_t N>
class data_hash_table : public hash_table<Policy, N> {
  using base = hash_table<Policy, N>;

 public:
  using typename base::key_type;
  using base::NONE;
  // Bytes of the value array that follows the table part (from a 4-aligned position).
  static constexpr size_t VALUES_SIZE = sizeof(V) * size_t{N};

  // A (key, value) entry of a build list; for text keys a null key ends the list.
  struct pair {
    key_type key;
    V value;
  };

  data_hash_table() = default;
  // Built from pairs up to the one with a null key (tables made before the program's entry).
  explicit data_hash_table(const pair* pairs) requires std::is_pointer_v<key_type> {
    if (!insert_pairs(pairs)) debug_printf("hash table: %s\n", thread_scratch_text());
  }

  // Inserts pairs up to the one with a null key. False when a key repeats or the table fills; the
  // pairs before that one stay inserted.
  bool insert_pairs(const pair* pairs) requires std::is_pointer_v<key_type> {
    for (const pair* p = pairs; p && p->key; ++p) {
      if (insert(p->key, p->value) != NONE) continue;
      msg_set("hash table of %u slots: cannot add \"%s\" (%s)", N, p->key,
              this->full() ? "table full" : "name repeated");
      return false;
    }
    return true;
  }

  // A new slot holding the value; `none` when the key is present or the table is full.
  uint32_t insert(key_type key, const V& value) {
    uint32_t bucket = this->bucket_of(key);
    if (this->find_in_bucket(bucket, key) != NONE) {
      msg_set("hash table: key already present");
      return NONE;
    }
    uint32_t slot = this->link_new(bucket, key);
    if (slot != NONE) values_[slot] = value;
    return slot;
  }
  // Stores the value when the key is present; true when stored.
  bool set(key_type key, const V& value) {
    uint32_t slot = this->find_slot(key);
    if (slot == NONE) return false;
    values_[slot] = value;
    return true;
  }
  // The key's value, or null.
  V* find(key_type key) {
    uint32_t slot = this->find_slot(key);
    return slot == NONE ? nullptr : &values_[slot];
  }
  bool erase(key_type key) { return this->remove(key) != NONE; }
  V& value(uint32_t slot) { return values_[slot]; }
  const V& value(uint32_t slot) const { return values_[slot]; }

  // Table part, zero padding up to a multiple of 4 of the sink position, then the value array.
  bool write(data_sink& sink) const {
    if (!base::write(sink)) return false;
    byte_writer out(sink);
    out.align(4);
    for (uint32_t i = 0; i < N; ++i) hash_value_write(out, values_[i]);
    return out.ok;
  }

  bool read_image(byte_reader& in, const char* what) {
    if (!base::read_image(in, what)) return false;
    in.align(4);
    if (!in.can_read(VALUES_SIZE)) return this->refuse(what, "is shorter than its values");
    for (uint32_t i = 0; i < N; ++i) hash_value_read(in, values_[i]);
    return true;
  }

 private:
  V values_[N] = {};
};

template <uint32_t N>
using uint_hash_table = hash_table<uint_key_policy, N>;
template <typename V, uint32_t N>
using uint_data_hash_table = data_hash_table<uint_key_policy, V, N>;
template <uint32_t N>
using hash_uint_table = hash_table<hash_uint_key_policy, N>;
template <typename V, uint32_t N>
using hash_uint_data_table = data_hash_table<hash_uint_key_policy, V, N>;
template <typename V, uint32_t N>
using uint64_data_hash_table = data_hash_table<uint64_key_policy, V, N>;
template <typename V, uint32_t N>
using hash_uint64_data_table = data_hash_table<hash_uint64_key_policy, V, N>;
// Text-keyed tables: key copies of KEYLEN bytes (KEYLEN - 1 characters).
template <uint32_t N, uint32_t KEYLEN = 64>
using str_hash_table = hash_table<string_key_policy<KEYLEN>, N>;
template <typename V, uint32_t N, uint32_t KEYLEN = 64>
using str_data_hash_table = data_hash_table<string_key_policy<KEYLEN>, V, N>;
template <typename V, uint32_t N, uint32_t KEYLEN = 64>
using str_data_hash_table_cached = data_hash_table<string_key_policy<KEYLEN>, V, N>;

// Name-to-value table of 32 entries (the flag and type name tables), built from pairs ended by a
// null name; find_slot gives the slot or 0xff.
using str_value_table = str_data_hash_table<uint32_t, 32>;

// Empties a table of 255 slots with byte links: every bucket empty, the free list 0..254.
template <typename Policy>
void byte_index_pool_init(hash_table<Policy, 255>* table) {
  table->clear();
}

// A set of object handles: 500 buckets, a free chain of 500 slots, 16-bit links.
using item_handle_list = uint_hash_table<500>;

// Empties the set.
void item_handle_list_init(item_handle_list* list);
// The handle's slot, or 0xffff.
uint32_t handle_list_find(const item_handle_list* list, uint32_t handle);
