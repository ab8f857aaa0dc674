// Marks a read that may overlap a writer on purpose and is validated afterwards: a
// decode buffer's data is copied without a lock and the copy is kept only when the
// buffer's codes still name the same item after it. ThreadSanitizer is told not to
// check the calling thread's reads inside the scope; in other builds it does nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VISTOREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VISTOREL_THREAD_SANITIZER 1
#endif
#endif

#ifdef VISTOREL_THREAD_SANITIZER
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

class ValidatedReadScope {
 public:
#ifdef VISTOREL_THREAD_SANITIZER
  ValidatedReadScope() { AnnotateIgnoreReadsBegin(__FILE__, __LINE__); }
  ~ValidatedReadScope() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
#else
  ValidatedReadScope() {}
  ~ValidatedReadScope() {}
#endif
  ValidatedReadScope(const ValidatedReadScope&) = delete;
  ValidatedReadScope& operator=(const ValidatedReadScope&) = delete;
};
