/*
 * Answers Qt's lookups from the gettext catalogue, trying the context-qualified key before the
 * bare text; an empty result leaves Qt's own text.
 */
#include "platform/qtgettext/GettextTranslator_posix.h"

#include <string>

namespace setup {

QString GettextTranslator::translate(const char* context, const char* sourceText,
                                     const char* /*disambiguation*/, int /*n*/) const {
  if (sourceText == nullptr || *sourceText == '\0') return {};
  std::optional<std::string> found;
  if (context != nullptr && *context != '\0') {
    // \x04 separates context from text, as in gettext's msgctxt keys.
    found = gettext_.Find(std::string(context) + '\x04' + sourceText);
  }
  if (!found) found = gettext_.Find(sourceText);
  return found ? QString::fromStdString(*found) : QString();
}

}  // namespace setup
