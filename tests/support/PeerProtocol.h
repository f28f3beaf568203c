// Messages between a Windows test program and the peer host that runs its peers on the
// Linux side: a list of text fields, sent as their count and then each field's length
// and bytes.
#pragma once

#include <string>
#include <vector>

namespace setup::test {

std::string EncodeMessage(const std::vector<std::string>& fields);
// Takes one whole message off the front of buffer into fields; false while buffer holds
// less than a message (or something that is none).
bool DecodeMessage(std::string& buffer, std::vector<std::string>& fields);

}  // namespace setup::test
