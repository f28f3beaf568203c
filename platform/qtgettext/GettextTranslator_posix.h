// Serves Qt's own texts (the "&Yes" and "&No" of a question box) from the program's
// gettext catalogues, so that they follow the language of the window.
#pragma once

#include <QTranslator>

#include "platform/gettext/Gettext.h"

namespace setup {

class GettextTranslator : public QTranslator {
 public:
  explicit GettextTranslator(Gettext& gettext, QObject* parent = nullptr)
      : QTranslator(parent), gettext_(gettext) {}

  // Looks up "context\x04text" first, then the bare text: our catalogues hold Qt's
  // texts without their Qt context. A null string lets Qt keep its own text.
  QString translate(const char* context, const char* sourceText,
                    const char* disambiguation = nullptr, int n = -1) const override;

  // Qt skips an empty translator when widgets ask again; ours is filled lazily, by
  // language, so it must never look empty.
  bool isEmpty() const override { return false; }

 private:
  Gettext& gettext_;
};

}  // namespace setup
