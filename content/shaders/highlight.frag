// Magenta: what draws with it has no shader of its own (or draws depth only).
void main() { zvk_output(vec4(1.0, 0.0, 1.0, 1.0)); }
