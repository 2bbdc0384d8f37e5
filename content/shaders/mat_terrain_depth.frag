// The terrain's depth-only technique: the depth z / w in red for the linear-depth target.
in vec3 v_world;
in vec3 v_to_light;
in float v_fog;
in vec2 v_depth;

void main() { zvk_output(vec4(v_depth.x / v_depth.y, 0.0, 0.0, 1.0)); }
