// Entry: the real seams, the start-up sequence and the exit status.
#include <cstdio>

int main() {
  std::fputs("vantrel: the console is not built yet.\n", stderr);
  return 1;
}
