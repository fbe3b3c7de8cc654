#include <cstdio>
int main() { std::puts("qz"); return 0; }
