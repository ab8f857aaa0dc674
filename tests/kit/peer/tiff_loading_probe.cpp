// A program of the kit's tests that links the kit and the platform alone.
// Prints the file name of every shared object mapped into it ("before NAME"),
// opens a session on the TIFF file that its argument names and prints the
// result and the picture's size ("opened RESULT WIDTH HEIGHT", the result by
// its name), and prints the mapped objects again ("after NAME").
#include <link.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "caps/caps.h"

namespace {

int PrintObject(dl_phdr_info *info, size_t, void *label) {
  const char *path = info->dlpi_name;
  if (!path || !*path) return 0;  // the program itself and the vDSO
  const char *slash = std::strrchr(path, '/');
  std::printf("%s %s\n", static_cast<const char *>(label), slash ? slash + 1 : path);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  dl_iterate_phdr(PrintObject, const_cast<char *>("before"));
  CapsBuffer buffer{static_cast<std::uint32_t>(bytes.size()), bytes.data()};
  CapsSession *session = nullptr;
  const CapsResult opened = CapsSessionCreateFromBuffer(&buffer, CAPS_FORMAT_TIFF, &session);
  std::int32_t width = 0, height = 0;
  if (session) CapsSessionGetSourceSize(session, &width, &height);
  std::printf("opened %s %d %d\n", opened ? opened : "(none)", static_cast<int>(width), static_cast<int>(height));
  dl_iterate_phdr(PrintObject, const_cast<char *>("after"));
  CapsSessionDestroy(session);
  return 0;
}
