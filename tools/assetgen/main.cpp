#include <cstdio>
int main(int argc, char**) {
  if (argc < 2) { std::fprintf(stderr, "usage: assetgen OUTDIR\n"); return 2; }
  return 0;
}
