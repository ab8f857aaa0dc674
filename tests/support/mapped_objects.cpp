#include "support/mapped_objects.h"

namespace test_support {

bool RunProbe(const std::string& command, ProbeLines* lines) {
  FILE* output = popen(command.c_str(), "r");
  if (!output) return false;
  char line[512];
  while (std::fgets(line, sizeof line, output)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) continue;
    (*lines)[text.substr(0, space)].insert(text.substr(space + 1));
  }
  return pclose(output) == 0;
}

bool HasObjectStartingWith(const std::set<std::string>& objects, const std::string& prefix) {
  for (const std::string& name : objects) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace test_support
