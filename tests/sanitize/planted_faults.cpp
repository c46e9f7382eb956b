// A program with one fault of each kind the sanitizer pass must catch, chosen by its argument:
// built with the flags of the engine's tests, its CTest tests pass only when the sanitizers'
// report comes out, so a change of those flags that loses a check fails the pass.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Read through a volatile pointer so that neither the compiler's warnings nor its optimiser see
// the freed block: the read must reach the program as written.
int useAfterFree(int value) {
  int* block = new int[4]{value, value, value, value};
  int* volatile kept = block;
  delete[] block;
  return kept[1];
}

int signedOverflow(int value) {
  volatile int high = value;
  return high + 1;
}

// The only pointer to the block is overwritten, so the leak check at exit finds it unreachable.
int leak(int value) {
  int* volatile block = new int[4]{value, value, value, value};
  const int first = block[0];
  block = nullptr;
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: planted_faults use-after-free|signed-overflow|leak NUMBER\n");
    return 2;
  }
  const int value = std::atoi(argv[2]);
  int result = 0;
  if (std::strcmp(argv[1], "use-after-free") == 0) {
    result = useAfterFree(value);
  } else if (std::strcmp(argv[1], "signed-overflow") == 0) {
    result = signedOverflow(value);
  } else if (std::strcmp(argv[1], "leak") == 0) {
    result = leak(value);
  } else {
    std::fprintf(stderr, "planted_faults: no fault named %s\n", argv[1]);
    return 2;
  }
  std::printf("%d\n", result);
  return 0;
}
