#pragma once
// Queues every human with a character instance for its render update once a frame, before the
// moved objects hand their state to the renderer.

bool human_render_wiring_install();
