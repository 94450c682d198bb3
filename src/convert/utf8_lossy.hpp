#pragma once
// Text of unknown character set (Macintosh resource names and type codes)
// shown as UTF-8: valid sequences pass unchanged and each invalid one
// becomes U+FFFD.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarv::convert {

// Replaces `out` with `bytes` decoded as UTF-8. An invalid sequence is the
// longest start of a valid sequence (or one byte), so "\xE2\x82" followed by
// "A" gives one U+FFFD then "A".
void decode_utf8_lossy(std::span<const std::uint8_t> bytes, std::string& out);

// `bytes` as that text: a view of `bytes` themselves when they are plain
// ASCII (names and type codes mostly are), otherwise decoded into `scratch`
// as decode_utf8_lossy does.
std::string_view utf8_lossy_view(std::span<const std::uint8_t> bytes, std::string& scratch);

}  // namespace zarv::convert
