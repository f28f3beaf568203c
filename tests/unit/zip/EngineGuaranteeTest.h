// The fixture of the engine's guarantees: what keeps the verified engine the one that runs
// and the archive from steering it.
#pragma once

#include <functional>

#include "ZipFixture.h"

namespace setup::test {

class EngineGuaranteeTest : public ZipFixture {
 protected:
  // With the engine loaded from C:\ENGINE\ and told to keep the install folder's
  // DelZip179.dll, extracts an archive holding that name in two other cases and ok.txt into
  // the install folder, emptied and then given what arrange puts there: both names are
  // refused and named, ok.txt lands, and nothing else in the folder changes.
  void ExpectEngineNamesRefused(const std::function<void()>& arrange);
};

}  // namespace setup::test
