// Writes its arguments after the first (the output file) to that file, one a
// line: what a browser started for a URL was given.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* tmp = "%s.part";
  char part[4096];
  std::snprintf(part, sizeof part, tmp, argv[1]);
  std::FILE* f = std::fopen(part, "w");
  if (!f) return 1;
  for (int i = 2; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return std::rename(part, argv[1]) == 0 ? 0 : 1;
}
