// White wherever the pass's stencil test lets it through (the sky's marked pixels): the mask of
// the light shafts.
void main() { zvk_output(vec4(1.0)); }
