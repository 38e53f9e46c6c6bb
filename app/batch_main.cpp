/*
 * Prints one fixed notice to standard output and returns success.
 */
#include <cstdio>
int main() {
  std::puts("zorvan-batch: not built yet");
  return 0;
}
