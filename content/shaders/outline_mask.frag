// The outline mask: the layer value as it is (the state word's write mask picks its channels).
in vec2 v_uv;

void main() { zvk_output(ps_c[20]); }
