#pragma once
// Why a resource fork or a sound could not be written: the reader's own
// error for an input that does not read, or what the written file's fields
// cannot hold.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/variant_error.hpp"
#include "music/error.hpp"

namespace zarv::mac {

// A type code as messages show it: quoted, printable ASCII as it is and
// every other byte (and a quote or backslash) as \xNN.
std::string quoted_type_code(const std::array<std::uint8_t, 4>& type);

namespace write_error {

// The resource's payload bytes are also another resource's: replacing or
// removing them would change both.
struct SharedPayload {
  std::array<std::uint8_t, 4> type{};
  std::int16_t id = 0;
  std::array<std::uint8_t, 4> other_type{};
  std::int16_t other_id = 0;
};
// A field of the written file cannot hold the value the edit needs.
// `what` is a string literal.
struct FieldOverflow {
  std::string_view what;
  std::uint64_t value = 0;
  std::uint64_t limit = 0;
};
// A structure of the fork lies inside bytes the edit takes away or
// replaces, so it could not be kept. `what` is a string literal.
struct LayoutOverlap {
  std::string_view what;
  std::size_t offset = 0;
};
// The edited fork would not read back; `reason` is the reader's message.
struct Unreadable {
  std::string reason;
};
// A WAV file that is not one the sound writer takes; `reason` says what.
struct WavInvalid {
  std::string reason;
};
// A sample rate a sound header's 16.16 rate field cannot hold.
struct WavRate {
  std::uint32_t rate = 0;
};

}  // namespace write_error

class WriteError : public codec::VariantError<music::Error, write_error::SharedPayload, write_error::FieldOverflow,
                                              write_error::LayoutOverlap, write_error::Unreadable,
                                              write_error::WavInvalid, write_error::WavRate> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

}  // namespace zarv::mac
