// The program the shared precompiled test header is built with.
int main() { return 0; }
