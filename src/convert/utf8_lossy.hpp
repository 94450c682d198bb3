#pragma once
// Text of unknown character set (Macintosh resource names and type codes)
// shown as UTF-8: valid sequences pass unchanged and each invalid one
// becomes U+FFFD.
#include <cstdint>
#include <span>
#include <string>

namespace zarv::convert {

// Replaces `out` with `bytes` decoded as UTF-8. An invalid sequence is the
// longest start of a valid sequence (or one byte), so "\xE2\x82" followed by
// "A" gives one U+FFFD then "A".
void decode_utf8_lossy(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace zarv::convert
