#include "engine/caps/ErrorLocation.h"

#include <iterator>

CapsResultName::CapsResultName(CapsResult result) {
  const char* name = result != nullptr ? result : "(null)";
  std::size_t length = 0;
  // The kit's names are ASCII; one longer than the text holds is cut short.
  for (; name[length] != '\0' && length + 1 < std::size(m_Text); ++length)
    m_Text[length] = static_cast<unsigned char>(name[length]);
  m_Text[length] = u'\0';
}
