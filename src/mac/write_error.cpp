/*
 * Renders a WriteError as one line of text. std::visit hands the held alternative to Render, which
 * has one overload per kind. Reader errors keep their own message, and type codes are printed
 * through quoted_type_code.
 */
#include "mac/write_error.hpp"

#include <fmt/format.h>

namespace zarv::mac {

std::string quoted_type_code(const std::array<std::uint8_t, 4>& type) {
  std::string text = "'";
  for (std::uint8_t b : type) {
    // A quote or a backslash is written in hex as well, so the text cannot close the quotes early
    // or read as an escape: 'snd ' prints as it is, while a 0x27 byte prints as \x27.
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '\'') {
      text += static_cast<char>(b);
    } else {
      text += fmt::format("\\x{:02x}", b);
    }
  }
  return text + "'";
}

namespace {

struct Render {
  // An error from reading the fork passes through with the reader's own message.
  std::string operator()(const music::Error& e) const { return e.message(); }
  std::string operator()(const write_error::SharedPayload& e) const {
    return fmt::format(
        "resource {} {} shares its payload bytes with {} {}; changing one would change both, so the fork is left as "
        "it is",
        quoted_type_code(e.type), e.id, quoted_type_code(e.other_type), e.other_id);
  }
  std::string operator()(const write_error::FieldOverflow& e) const {
    return fmt::format("the written file would need {} of {}, more than the {} its field holds", e.what, e.value,
                       e.limit);
  }
  std::string operator()(const write_error::LayoutOverlap& e) const {
    // The offset is printed in hex so it can be compared with a hex dump of the fork.
    return fmt::format("the {} at offset 0x{:x} lies inside the bytes the edit changes, so the fork cannot be edited",
                       e.what, e.offset);
  }
  std::string operator()(const write_error::Unreadable& e) const {
    return "the edited fork would not read back (" + e.reason + "), so it is not written";
  }
  std::string operator()(const write_error::WavInvalid& e) const {
    return "not a WAV file the sound writer takes: " + e.reason;
  }
  std::string operator()(const write_error::WavRate& e) const {
    return fmt::format("a sample rate of {} Hz does not fit a sound header, which holds 1 to 65535 Hz", e.rate);
  }
};

}  // namespace

// std::visit needs an overload in Render for every alternative `value_` can hold, so a new error
// kind must get a message here.
std::string WriteError::message() const { return std::visit(Render{}, value_); }

}  // namespace zarv::mac
