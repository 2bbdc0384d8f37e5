// The terrain's depth-only technique.
in vec3 v_world;
in vec3 v_to_light;
in float v_fog;

void main() { zvk_output(vec4(0.0, 0.0, 0.0, 1.0)); }
