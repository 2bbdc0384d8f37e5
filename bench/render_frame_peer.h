#pragma once
// The GL frame's peer: a plain GL program drawing the demo frame's triangles and full-screen
// passes in a window of the display (see render_frame_peer.cpp).

// What the demo frame asks of the driver: lit triangles, the draws they come in, full-screen passes.
constexpr int RENDER_PEER_TRIANGLES = 45640;
constexpr int RENDER_PEER_DRAWS = 200;
constexpr int RENDER_PEER_PASSES = 19;

struct render_peer_result {
  bool ok = false;
  int frames = 0;
  double mean_ms = 0.0, median_ms = 0.0, min_ms = 0.0;
  double cpu_median_ms = 0.0;  // the process's CPU time per frame (the driver's threads with it)
};

// The explosion frame's smoke: screens of blended, textured pixels drawn over the scene, one draw
// each.
constexpr int RENDER_PEER_SMOKE_LAYERS = 8;

// Opens a width x height window on the display of DISPLAY, draws `warmup` frames, then times
// `measured` frames from their first call to the end of their present (wall and process CPU time).
// `smoke_layers` full-screen quads, each one texture read alpha-blended over the scene, follow the
// triangles (the particles of an explosion in view).
render_peer_result render_peer_run(int width, int height, int warmup, int measured, int smoke_layers = 0);

// The same one frame at a time, so that a caller can interleave the peer's frames with another
// program's on the same display: open the window (null when it cannot), draw frames (timed ones
// kept), read the figures of the timed frames, close.
struct render_peer;
render_peer* render_peer_open(int width, int height, int smoke_layers);
bool render_peer_frame(render_peer* peer, bool timed);
render_peer_result render_peer_figures(const render_peer* peer);
void render_peer_close(render_peer* peer);
