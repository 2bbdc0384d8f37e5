// The depth-only passes of everything without a depth technique of its own: the depth z / w in
// red (the linear-depth target; a shadow map writes no colour).
in vec2 v_depth;

void main() { zvk_output(vec4(v_depth.x / v_depth.y, 0.0, 0.0, 1.0)); }
