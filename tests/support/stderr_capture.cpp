#include "support/stderr_capture.h"

#include <unistd.h>

#include <cstdio>

std::string StderrDuring(const std::function<void()>& work) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  if (!capture) return "(stderr could not be captured)";
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(capture), STDERR_FILENO);
  work();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(capture);
  return text;
}
