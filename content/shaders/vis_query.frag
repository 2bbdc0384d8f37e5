// Query boxes add nothing to the target: only the samples that pass the depth test count.
void main() { zvk_output(vec4(0.0)); }
