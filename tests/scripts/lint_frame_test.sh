#!/usr/bin/env bash
# `scripts/lint --frame` over a scratch tree: the gameplay frame's passes, the hub's frame hooks
# and the world state's update steps are put in place only by game/frame_passes.cpp, and named
# only there and by the folders that declare and run them (tests and benchmarks may watch them).
# Each case adds one file to a tree that passes: a refused file is named with the line, an allowed
# one leaves the check passing.
#   tests/scripts/lint_frame_test.sh SOURCE_ROOT
set -euo pipefail
root="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/scripts"
cp "$root/scripts/lint" "$root/scripts/setup.sh" "$scratch/scripts/"
cd "$scratch"
git init -q .

write() {
  mkdir -p "$(dirname "$1")"
  printf '%s\n' "$2" >"$1"
}

# The frame's own files and the folders that declare and run its hooks and steps.
write game/frame_passes.cpp 'bool frame_passes_install() {
  return world_passes_install(FRAME_PASSES, FRAME_PASS_COUNT) &&
         gameplay_frame_hooks_install(HUB_FRAME_HOOKS, HUB_FRAME_HOOK_COUNT) &&
         world_state_update_steps_install(WORLD_STATE_ROWS, WORLD_STATE_ROW_COUNT);
}'
write app/gameplay_tables.h 'enum gameplay_hook_kind { GAMEPLAY_HOOK_WORLD_LOAD, GAMEPLAY_HOOK_FRAME };
bool gameplay_frame_hooks_install(const gameplay_hook* hooks, int count);'
write app/gameplay_tables.cpp 'void gameplay_hub_frame_pass(float) { gameplay_hooks_run(GAMEPLAY_HOOK_FRAME); }'
write app/gameplay.cpp 'bool world_pass_add(world_pass_slot slot, const char* name, world_pass_fn pass);'
write ai/campaign/world_state.h 'enum world_state_update_step : int { WORLD_STATE_UPDATE_ORDERS, WORLD_STATE_UPDATE_TANK_ORDERS };
bool world_state_update_steps_install(const world_state_step* steps, int count);'
write ai/campaign/world_state.cpp 'if (i == WORLD_STATE_UPDATE_TANK_ORDERS) continue;'
# Tests and benchmarks watch the frame.
write tests/game/frame_order_test.cpp 'gameplay_hooks(GAMEPLAY_HOOK_FRAME).hooks[0].hook = recorder;
world_state_steps_get().update[WORLD_STATE_UPDATE_ORDERS].run = recorder;
world_pass_add(WORLD_PASS_DESTRUCTION_AFTER_STEP, "test observer", observe);'
write bench/world_frame_bench.cpp 'gameplay_hook_list& hooks = gameplay_hooks(GAMEPLAY_HOOK_FRAME);'
# The other hooks and the world state's reset steps stay with the wiring.
write game/roadblock_wiring.cpp 'gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "roadblocks", world_load);
world_state_steps_get().reset[WORLD_STATE_RESET_ORDERS] = {"orders", orders_reset};'

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

if ! out=$(bash scripts/lint --frame 2>&1); then
  fail "the scratch tree passes before the cases: $out"
fi

# name | file | text | the refused line (0: allowed)
cases=(
  'a frame hook added by a wiring|game/alert_wiring.cpp|gameplay_hook_add(GAMEPLAY_HOOK_FRAME, "alert", frame);|1'
  'a frame hook added over two lines by a folder|world/world_tables.cpp|return gameplay_hook_add(
    GAMEPLAY_HOOK_FRAME, "script points", frame);|2'
  'the hub list of frame hooks taken by a folder|destruction/machine_movers.cpp|gameplay_hooks(GAMEPLAY_HOOK_FRAME).count = 0;|1'
  'frame hooks put in place by a wiring|game/hub_wiring.cpp|gameplay_frame_hooks_install(rows, 2);|1'
  'an update step of the world state set by a wiring|game/reinforcement_wiring.cpp|steps.update[WORLD_STATE_UPDATE_ORDERS] = {"orders", orders_update};|1'
  'the update steps put in place by a folder|ai/campaign/reinforcements.cpp|world_state_update_steps_install(rows, 8);|1'
  'a pass added by a folder|vehicles/vehicle_update.cpp|world_pass_add(WORLD_PASS_HUB, "vehicles", pass);|1'
  'a world-load hook added by a folder|world/world_census.cpp|gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "census", census);|0'
  'a reset step of the world state set by a wiring|game/support_wiring.cpp|steps.reset[WORLD_STATE_RESET_SUPPORT] = {"support", support_reset};|0'
)
for c in "${cases[@]}"; do
  IFS='|' read -r -d '' name file text line <<<"$c" || true
  line="${line%$'\n'}"
  write "$file" "$text"
  status=0
  out=$(bash scripts/lint --frame 2>&1) || status=$?
  if [ "$line" -eq 0 ]; then
    [ "$status" -eq 0 ] || fail "$name: refused: $out"
  elif [ "$status" -eq 0 ]; then
    fail "$name: not refused"
  elif ! grep -qF "$file:$line:" <<<"$out" || ! grep -qF "belongs in game/frame_passes.cpp" <<<"$out"; then
    fail "$name: the refusal does not name $file:$line: $out"
  elif [ "$(grep -c . <<<"$out")" -ne 1 ]; then
    fail "$name: more than the one line refused: $out"
  fi
  rm "$file"
done

[ "$failures" -eq 0 ] && echo "lint frame check: ${#cases[@]} cases passed"
exit "$failures"
