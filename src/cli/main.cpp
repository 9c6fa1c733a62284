#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: quorvel-cli demo | dump-index FILE\n");
    return 2;
  }
  std::fprintf(stderr, "quorvel-cli: unknown command '%s'\n", argv[1]);
  return 2;
}
