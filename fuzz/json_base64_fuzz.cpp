// The Base64 kernels against the scalar code: the input is encoded as
// bytes and decoded as text by every kernel this processor runs, and each
// must give what the scalar code gives, text for text and error for error.
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "json/base64_kernels.hpp"

namespace base64 = zarv::json::base64_detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  zarv::codec::ByteBuffer expected_text;
  base64::encode_to(expected_text, bytes, base64::Isa::Scalar);
  const auto expected = base64::decode(text, base64::Isa::Scalar);

  for (const base64::Isa isa : base64::supported_isas()) {
    zarv::codec::ByteBuffer encoded;
    base64::encode_to(encoded, bytes, isa);
    require(encoded == expected_text, "encoded text differs from the scalar code's");

    const auto decoded = base64::decode(text, isa);
    require(decoded.has_value() == expected.has_value(), "kernel and scalar code disagree on success");
    if (decoded) {
      require(*decoded == *expected, "decoded bytes differ from the scalar code's");
    } else {
      require(decoded.error() == expected.error(), "error differs from the scalar code's");
    }
  }
  if (expected) {
    zarv::codec::ByteBuffer again;
    base64::encode_to(again, expected->bytes(), base64::Isa::Scalar);
    require(again.text() == text, "a decoded text does not encode back to itself");
  }
  return 0;
}
