// Writes nothing of note: the pass exists for its stencil writes.
void main() { zvk_output(vec4(0.0)); }
