// A program of the kit's tests that links the kit and the platform alone. Prints the
// shared objects mapped into it ("before NAME"), opens a session on the TIFF file that
// its argument names and prints the result by its name and the picture's size
// ("opened RESULT WIDTH HEIGHT"), and prints the mapped objects again ("after NAME").
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "caps/caps.h"
#include "support/mapped_objects.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  test_support::PrintMappedObjects("before");
  CapsBuffer buffer{static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  CapsSession* session = nullptr;
  const CapsResult opened = CapsSessionCreateFromBuffer(&buffer, CAPS_FORMAT_TIFF, &session);
  std::int32_t width = 0, height = 0;
  if (session) CapsSessionGetSourceSize(session, &width, &height);
  std::printf("opened %s %d %d\n", opened ? opened : "(none)", static_cast<int>(width), static_cast<int>(height));
  test_support::PrintMappedObjects("after");
  CapsSessionDestroy(session);
  return 0;
}
