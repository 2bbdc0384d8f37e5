// Message 84 as a client receives it from the host: decoded, checked and, when accepted, queued.
#include "app/match_state.h"
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "multi/explosion_message.h"
#include "tests/fuzz/fuzz_target.h"
#include "world/effect_hooks.h"

namespace {

// Kept at file scope because the explosion table is pointed at these rows while an input runs.
explosion_info g_rows[2];

void run(const uint8_t* data, size_t size) {
  // The rows are filled anew for each input. The second has id 9 at index 1, so a mix-up of id and
  // index would find the wrong row or none.
  g_rows[0] = explosion_info{"blast"};
  g_rows[0].id = 0;
  g_rows[1] = explosion_info{"other"};
  g_rows[1].id = 9;
  explosion_table_stand_in(g_rows, 2);
  const world_effect_hooks kept = world_effect_hooks_get();
  // Lets the receiver turn a message's row id into one of the rows above; the saved hooks are put
  // back at the end.
  world_effect_hooks_get().explosion_from_id = explosion_info_from_id;
  g_multi_match.network_mode = 1;
  explosion_message m;
  explosion_message_decode(data, static_cast<int>(size), &m);
  explosion_receive(data, static_cast<int>(size), true);
  explosion_discard_requests();
  g_multi_match = multi_match_state{};
  world_effect_hooks_get() = kept;
  explosion_table_stand_in(nullptr, 0);
}

// What the host sends: a message of each row.
void seeds(fuzz_seed_list& out) {
  // These ids match the two rows that run sets up.
  for (uint8_t id : {0, 9}) {
    explosion_message m;
    m.row_id = id;
    m.position = {10.0f, 2.0f, -30.0f};
    m.angles = {0.1f, 0.2f, 0.3f};
    uint8_t bytes[EXPLOSION_MESSAGE_SIZE];
    if (explosion_message_encode(m, bytes, sizeof bytes)) out.push_back(fuzz_input(bytes, bytes + sizeof bytes));
  }
}

}  // namespace

ZVK_FUZZ_TARGET(explosion_message, seeds, run, nullptr);
