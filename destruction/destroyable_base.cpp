/*
 * Reads the destroyable data of a chunk from a byte buffer into a newly allocated destroyable_base
 * and computes the values that depend on materials. destroyable_base_read takes the counts from
 * the head, then runs one reader per section in file order; each checks sizes and indices before
 * later code uses them. When a section fails, its reason goes to refuse, which reports it and
 * frees what was built so far. After the last section settle_pieces fills in masses, flags and
 * link strengths, and writes the strengths into the state image as well. The caller owns the
 * result and gives it back through destroyable_base_free.
 */
#include "destruction/destroyable_base.h"

#include <cmath>
#include <new>

#include "base/byte_stream.h"
#include "base/message.h"
#include "world/materials.h"

namespace {

// Fails the block with the reason and the file name.
destroyable_base* refuse(destroyable_base* base, const char* file_name, const char* what) {
  msg_set("Bad destroyable data (%s) in chunk %s. Please fix chunk", what, file_name ? file_name : "");
  // Works for a null base and for a half-built one, where arrays not yet allocated are still null.
  destroyable_base_free(base);
  return nullptr;
}

// The order of the reads is the file layout. The stored link list word is dropped, because
// read_pieces works out where each list starts.
void read_piece(byte_reader& in, destroyable_piece& p) {
  p.box_min = read_xyz<vector3>(in);
  p.box_max = read_xyz<vector3>(in);
  p.position = read_xyz<vector3>(in);
  p.center_of_mass = read_xyz<vector3>(in);
  p.mass = in.f32();
  p.group = in.u16();
  in.skip(2);
  in.u32();  // link list (placeholder)
  p.material_id = in.u8();
  p.impact_type = in.i8();
  p.link_count = in.u8();
  p.flags = in.u8();
}

// Pieces, piece shapes and the link lists; false with the reason in `what`.
bool read_pieces(byte_reader& in, destroyable_base* b, const char** what) {
  *what = "pieces";
  // Dividing the bytes left, rather than multiplying the count, can't overflow, and it stops an
  // absurd count before anything is allocated for it.
  if (!in.align(128) || in.left() / (DESTROYABLE_PIECE_SIZE + DESTROYABLE_PIECE_SHAPE_SIZE) < b->piece_count)
    return false;
  b->pieces = destroyable_new_array<destroyable_piece>(b->piece_count);
  b->piece_shapes = destroyable_new_array<destroyable_piece_shape>(b->piece_count);
  if (!b->pieces || !b->piece_shapes) return false;
  uint64_t list_total = 0;
  for (uint32_t i = 0; i < b->piece_count; ++i) {
    read_piece(in, b->pieces[i]);
    // The lists lie back to back in piece order, so each starts at the running total: link counts
    // 3, 0 and 2 give starts 0, 3 and 3 and a total of 5 entries.
    b->pieces[i].link_list = static_cast<uint32_t>(list_total);
    list_total += b->pieces[i].link_count;
  }
  for (uint32_t i = 0; i < b->piece_count; ++i) {
    destroyable_piece_shape& s = b->piece_shapes[i];
    in.u32();
    s.shape = in.u16();
    s.submesh = in.u16();
    s.material_key = in.u32();
  }
  *what = "link lists";
  if (!in.ok || in.left() / 2 < list_total) return false;
  b->link_list_size = static_cast<uint32_t>(list_total);
  b->link_lists = destroyable_new_array<uint16_t>(list_total);
  if (!b->link_lists) return false;
  for (uint64_t i = 0; i < list_total; ++i) b->link_lists[i] = in.u16();
  return in.ok;
}

bool read_links(byte_reader& in, destroyable_base* b, const char** what) {
  *what = "links";
  if (!in.align(4) || in.left() / DESTROYABLE_LINK_SIZE < b->link_count) return false;
  b->links = destroyable_new_array<destroyable_link>(b->link_count);
  if (!b->links) return false;
  for (uint32_t i = 0; i < b->link_count; ++i) {
    destroyable_link& l = b->links[i];
    // This value doesn't last: settle_pieces replaces it with one computed from materials and
    // area.
    l.strength = in.i32();
    l.area = in.f32();
    l.piece_a = in.i16();
    l.piece_b = in.i16();
    l.flags = in.u8();
    in.skip(3);
    // settle_pieces uses both indices without further checks, so a bad one has to be refused here.
    if (l.piece_a < 0 || l.piece_b < 0 || static_cast<uint32_t>(l.piece_a) >= b->piece_count ||
        static_cast<uint32_t>(l.piece_b) >= b->piece_count) {
      *what = "link piece index";
      return false;
    }
  }
  *what = "link list entry";
  for (uint32_t i = 0; i < b->link_list_size; ++i)
    if (b->link_lists[i] >= b->link_count) return false;
  return in.ok;
}

bool read_groups(byte_reader& in, destroyable_base* b, const char** what) {
  *what = "groups";
  if (!in.align(4) || in.left() / DESTROYABLE_GROUP_SIZE < b->group_count) return false;
  b->groups = destroyable_new_array<destroyable_group>(b->group_count);
  if (!b->groups) return false;
  for (uint32_t i = 0; i < b->group_count; ++i) {
    destroyable_group& g = b->groups[i];
    g.name_crc = in.u32();
    in.skip(12);
    g.orientation.right = read_xyz<vector3>(in);
    g.orientation.up = read_xyz<vector3>(in);
    g.orientation.forward = read_xyz<vector3>(in);
    in.skip(2);
    g.first_piece = in.u16();
    in.skip(4);
    *what = "group first piece";
    // With no pieces at all, first_piece has nothing to point to and isn't checked.
    if (b->piece_count && g.first_piece >= b->piece_count) return false;
  }
  *what = "piece group index";
  // Every piece needs an existing group, so a block with pieces but no groups is refused.
  for (uint32_t i = 0; i < b->piece_count; ++i)
    if (b->pieces[i].group >= b->group_count) return false;
  return in.ok;
}

struct tree_counts {
  uint32_t nodes = 0;
  uint32_t items = 0;
  uint32_t depth = 0;
};

// The count also tells the kind of node: above 0 a leaf with that many items, 0 an inner node with
// two children, -1 a node with neither. Anything lower is refused.
bool read_node(byte_reader& in, destroyable_node* out) {
  out->count = in.i32();
  for (int16_t& v : out->box.min) v = in.i16();
  for (int16_t& v : out->box.max) v = in.i16();
  in.u32();  // link (placeholder)
  return in.ok && out->count >= -1;
}

// Walks the hierarchy in its file order (root; then for an inner node its two children, the
// first child's subtree, the second's; for a leaf its indices) with an explicit stack. With
// `b` null only counts; otherwise fills b->nodes and b->items, sized by an earlier count.
bool walk_tree(byte_reader& in, destroyable_base* b, uint32_t piece_count, tree_counts* counts, const char** what) {
  struct pending {
    int32_t count;
    uint32_t node;
    uint32_t depth;
  };
  pending stack[DESTROYABLE_TREE_STACK + 2];
  int top = 0;
  destroyable_node root;
  *what = "hierarchy node";
  if (!read_node(in, &root)) return false;
  if (b) b->nodes[0] = root;
  uint32_t nodes = 1, items = 0, deepest = 1;
  stack[top++] = {root.count, 0, 1};
  while (top > 0) {
    // Copied out of the stack, because the pushes below reuse its slot.
    const pending at = stack[--top];
    if (at.count > 0) {
      *what = "hierarchy item";
      // Checked before the loop so that a huge count fails at once.
      if (in.left() / 4 < static_cast<uint32_t>(at.count)) return false;
      // A leaf's link is the index of its first item; an inner node's is the index of its first
      // child.
      if (b) b->nodes[at.node].link = items;
      for (int32_t i = 0; i < at.count; ++i) {
        const int32_t piece = in.i32();
        if (piece < 0 || static_cast<uint32_t>(piece) >= piece_count) return false;
        if (b) b->items[items + i] = piece;
      }
      items += static_cast<uint32_t>(at.count);
    } else if (at.count == 0) {
      *what = "hierarchy depth";
      // The depth limit also bounds the stack. A node popped at depth d leaves at most d - 1
      // siblings waiting, so pushing its two children makes at most d + 1 entries, which this test
      // keeps within the array.
      if (at.depth + 1 > DESTROYABLE_TREE_STACK) return false;
      if (at.depth + 1 > deepest) deepest = at.depth + 1;
      *what = "hierarchy node";
      destroyable_node pair[2];
      if (!read_node(in, &pair[0]) || !read_node(in, &pair[1])) return false;
      // Siblings get neighbouring indices, so one link is enough for both. The root is 0 and its
      // children 1 and 2; if both are inner nodes, the first has its children at 3 and 4, the
      // second at 5 and 6.
      const uint32_t first = nodes;
      nodes += 2;
      if (b) {
        b->nodes[at.node].link = first;
        b->nodes[first] = pair[0];
        b->nodes[first + 1] = pair[1];
      }
      // The second child is pushed first so that the first is popped next, as the file stores the
      // first child's whole subtree ahead of the second's.
      stack[top++] = {pair[1].count, first + 1, at.depth + 1};
      stack[top++] = {pair[0].count, first, at.depth + 1};
    }
  }
  counts->nodes = nodes;
  counts->items = items;
  counts->depth = deepest;
  return true;
}

bool read_hierarchy(byte_reader& in, destroyable_base* b, const char** what) {
  if (!in.align(4)) {
    *what = "hierarchy";
    return false;
  }
  const size_t start = in.pos;
  tree_counts counts;
  if (!walk_tree(in, nullptr, b->piece_count, &counts, what)) return false;
  b->nodes = destroyable_new_array<destroyable_node>(counts.nodes);
  b->items = destroyable_new_array<int32_t>(counts.items);
  if (!b->nodes || !b->items) return false;
  // The second walk must start at the same byte as the first: reading the same data gives the same
  // counts, so the writes fit the arrays just allocated.
  in.seek(start);
  if (!walk_tree(in, b, b->piece_count, &counts, what)) return false;
  b->node_count = counts.nodes;
  b->item_count = counts.items;
  b->hierarchy_depth = counts.depth;
  return true;
}

// The offset is compared first, so the subtraction can't wrap, and the product is formed in 64
// bits. In an image of 100 bytes, 5 records of 12 fit at offset 40, as 60 bytes remain there; 6
// records need 72 and don't.
bool region_fits(uint32_t offset, uint64_t count, size_t record, uint32_t size) {
  return offset <= size && count * record <= size - offset;
}

// The state image: its three regions and every piece state's link list inside it.
bool read_state_image(byte_reader& in, destroyable_base* b, const char** what) {
  *what = "state image";
  if (!in.align(4)) return false;
  // These three are byte offsets from the start of the image, not positions in the file.
  b->state_pieces = in.u32();
  b->state_links = in.u32();
  b->state_groups = in.u32();
  b->state_size = in.u32();
  in.u32();
  if (!in.ok || b->state_size > in.left()) return false;
  if (!region_fits(b->state_pieces, b->piece_count, DESTROYABLE_PIECE_STATE_SIZE, b->state_size) ||
      !region_fits(b->state_links, b->link_count, DESTROYABLE_LINK_STATE_SIZE, b->state_size) ||
      !region_fits(b->state_groups, b->group_count, DESTROYABLE_GROUP_STATE_SIZE, b->state_size))
    return false;
  b->state_image = destroyable_new_array<uint8_t>(b->state_size);
  if (!b->state_image || !in.bytes(b->state_image, b->state_size)) return false;
  *what = "piece state link list";
  for (uint32_t i = 0; i < b->piece_count; ++i) {
    const uint8_t* state = b->state_image + b->state_pieces + i * DESTROYABLE_PIECE_STATE_SIZE;
    // Bytes 4 to 7 of a piece state hold the image offset of its link list, with 2 bytes per
    // entry. The list's length isn't taken from the image but from the piece's link_count.
    const uint32_t list = load_le32(state + 4);
    const uint8_t count = b->pieces[i].link_count;
    if (!region_fits(list, count, 2, b->state_size) || state[35] > count) return false;
    for (uint32_t k = 0; k < count; ++k)
      if (load_le16(b->state_image + list + 2 * k) >= b->link_count) return false;
  }
  return true;
}

bool read_arena(byte_reader& in, destroyable_base* b, const char** what) {
  *what = "wrapper arena";
  if (!in.align(16)) return false;
  b->arena_size = in.u32();
  // The stored size includes its own four bytes: a size of 64 skips 60 more. The contents are
  // passed over and only the size is kept.
  if (!in.ok || b->arena_size < 4 || !in.skip(b->arena_size - 4)) return false;
  return in.align(16);
}

// Materials, flags, masses and link strengths, in the order the game computes them.
void settle_pieces(destroyable_base* b) {
  b->structural_mass = 0.0f;
  for (uint32_t i = 0; i < b->piece_count; ++i) {
    destroyable_piece& p = b->pieces[i];
    destroyable_piece_shape& s = b->piece_shapes[i];
    s.child = nullptr;
    // Only a piece without a material id looks one up by key, and the key is then cleared; a piece
    // with an id keeps its key.
    if (p.material_id == MATERIAL_NONE) {
      p.material_id = material_id_from_key(s.material_key);
      s.material_key = 0;
    }
    const destruction_material* m = material_from_id(p.material_id);
    if (m->flags & MATERIAL_SHATTER) p.flags |= PIECE_SHATTER | PIECE_SHATTERS;
    // The value from the file is scaled by density: 0.5 with a density of 2000 becomes 1000. At or
    // below the minimum it stays as read.
    if (p.mass > DESTROYABLE_MIN_VOLUME) p.mass *= m->density;
    if (!(m->flags & MATERIAL_STRUCTURAL)) p.flags |= PIECE_NON_STRUCTURAL;
    // Summed before the link loop, which may mark further pieces indestructible because of their
    // material. Those are already in the sum, so changing the order of the loops would change it.
    if (!(p.flags & (PIECE_NON_STRUCTURAL | PIECE_INDESTRUCTIBLE))) b->structural_mass += p.mass;
  }
  for (uint32_t i = 0; i < b->link_count; ++i) {
    destroyable_link& l = b->links[i];
    destroyable_piece& a = b->pieces[l.piece_a];
    destroyable_piece& c = b->pieces[l.piece_b];
    // This call can set the indestructible flag on both pieces, so it has to come before the flag
    // test that follows.
    l.strength = destroyable_link_strength(a.material_id, c.material_id, &a, &c, l.area);
    if ((a.flags & PIECE_INDESTRUCTIBLE) && (c.flags & PIECE_INDESTRUCTIBLE)) l.flags |= LINK_BOTH_INDESTRUCTIBLE;
    if (((a.flags ^ c.flags) & PIECE_SHATTERS) != 0) l.flags |= LINK_ONE_SHATTERS;
    // Stores the strength in the image, low byte first, replacing what was loaded;
    // destroyable_state_link_strength reads it back from there.
    uint8_t* word = b->state_image + b->state_links + i * DESTROYABLE_LINK_STATE_SIZE;
    const uint32_t value = static_cast<uint32_t>(l.strength);
    for (int k = 0; k < 4; ++k) word[k] = static_cast<uint8_t>(value >> (8 * k));
  }
}

}  // namespace

// pos is both input and output: on success it moves to the end of the block, on failure it keeps
// its value and null is returned.
destroyable_base* destroyable_base_read(const uint8_t* cpu, size_t cpu_size, size_t* pos, const char* file_name) {
  byte_reader in(cpu, cpu_size);
  destroyable_base* b = new (std::nothrow) destroyable_base();
  if (!b) return refuse(b, file_name, "memory");
  if (!in.seek(*pos) || !in.align(16)) return refuse(b, file_name, "block start");
  // Taken after the alignment, so neither the offset nor the block size includes the padding in
  // front. A position of 100 gives a block starting at 112.
  b->block_offset = static_cast<uint32_t>(in.pos);
  for (int i = 0; i < 3; ++i) in.u32();
  b->piece_count = in.u32();
  in.u32();
  b->link_count = in.u32();
  in.u32();
  b->group_count = in.u32();
  in.u32();
  in.u32();
  in.u32();  // structural mass: computed here
  if (!in.ok) return refuse(b, file_name, "head");
  const char* what = "";
  // The order is that of the file, and the first failure skips the remaining readers, leaving its
  // reason in what.
  if (!read_pieces(in, b, &what) || !read_links(in, b, &what) || !read_groups(in, b, &what) ||
      !read_hierarchy(in, b, &what) || !read_state_image(in, b, &what) || !read_arena(in, b, &what))
    return refuse(b, file_name, what);
  settle_pieces(b);
  b->block_size = static_cast<uint32_t>(in.pos - b->block_offset);
  *pos = in.pos;
  return b;
}

void destroyable_base_free(destroyable_base* base) {
  if (!base) return;
  // Comes before the arrays are deleted, while the base passed to it is still whole.
  destroyable_base_release_shapes(base);
  delete[] base->pieces;
  delete[] base->piece_shapes;
  delete[] base->link_lists;
  delete[] base->links;
  delete[] base->groups;
  delete[] base->nodes;
  delete[] base->items;
  delete[] base->state_image;
  delete base;
}

// Also marks each piece whose material is indestructible. The link is unbreakable only when both
// pieces carry the flag, from the file or from the material; with one alone the strength comes
// from the materials and the area.
int32_t destroyable_link_strength(uint8_t material_a, uint8_t material_b, destroyable_piece* a, destroyable_piece* b,
                                  float area) {
  if (material_from_id(material_a)->flags & MATERIAL_INDESTRUCTIBLE) a->flags |= PIECE_INDESTRUCTIBLE;
  if (material_from_id(material_b)->flags & MATERIAL_INDESTRUCTIBLE) b->flags |= PIECE_INDESTRUCTIBLE;
  if ((a->flags & PIECE_INDESTRUCTIBLE) && (b->flags & PIECE_INDESTRUCTIBLE)) return DESTROYABLE_UNBREAKABLE;
  return destroyable_material_link_strength(material_a, material_b, area);
}

// Goes by the materials alone and leaves out the piece flags.
int32_t destroyable_material_link_strength(uint8_t material_a, uint8_t material_b, float area) {
  const destruction_material* ma = material_from_id(material_a);
  const destruction_material* mb = material_from_id(material_b);
  if ((ma->flags & MATERIAL_INDESTRUCTIBLE) && (mb->flags & MATERIAL_INDESTRUCTIBLE)) return DESTROYABLE_UNBREAKABLE;
  // The area in 1/256 units, truncated, at least 1 (NaN and tiny areas give 1).
  const float scaled = area * 256.0f;
  int64_t n = 1;
  if (scaled >= 2147483648.0f)
    n = INT32_MAX;
  else if (scaled >= 1.0f)
    n = static_cast<int64_t>(scaled);
  // The weaker material decides. An area of 2.5 is 640 units; with strengths 100 and 300 the
  // result is 640 * 25600 >> 16 = 250, which is the area times 100. A tiny area counts as one unit
  // and gives 25600 >> 16 = 0.
  const int64_t m = ma->link_strength < mb->link_strength ? ma->link_strength : mb->link_strength;
  return static_cast<int32_t>((n * (m * 256)) >> 16);
}

// Reads the first four bytes of the piece's state record. A null base or an index out of range
// also gives 0, so callers can't tell that from a stored 0.
int32_t destroyable_state_piece_hit_points(const destroyable_base* base, uint32_t piece) {
  if (!base || piece >= base->piece_count) return 0;
  return static_cast<int32_t>(load_le32(base->state_image + base->state_pieces + piece * DESTROYABLE_PIECE_STATE_SIZE));
}

int32_t destroyable_state_link_strength(const destroyable_base* base, uint32_t link) {
  if (!base || link >= base->link_count) return 0;
  return static_cast<int32_t>(load_le32(base->state_image + base->state_links + link * DESTROYABLE_LINK_STATE_SIZE));
}
