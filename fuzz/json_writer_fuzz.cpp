// The JSON writer's table-driven numbers and block-wise escaping against a
// plain rendering: the input is written as a string value, as a key, and as
// integer arrays and members of every width (its bytes taken as values in
// the machine's order), nested as deep as its first byte says, and each
// text must be exactly what std::to_string and byte-by-byte escaping give.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "json/writer.hpp"
#include "support/json_plain.hpp"

namespace {

namespace test = zarv::test;

template <class T>
void check_integers(std::span<const uint8_t> bytes, std::size_t depth) {
  std::vector<T> values(bytes.size() / sizeof(T));
  if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
  const std::string expected = test::plain_nested_array(depth, values);
  require(test::written_nested_array(depth, values, true) == expected,
          "integer array differs from the plain rendering");
  require(test::written_nested_array(depth, values, false) == expected,
          "number value differs from the plain rendering");
  require(test::written_members(values) == test::plain_members(values),
          "number member differs from the plain rendering");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string quoted = test::plain_quoted(text);
  {
    zarv::codec::ByteBuffer out;
    zarv::json::Writer(out).string_value(text);
    require(out.text() == quoted, "string differs from the plain escaping");
  }
  {
    zarv::codec::ByteBuffer out;
    zarv::json::Writer w(out);
    w.begin_object();
    w.key(text);
    w.null_value();
    w.end_object();
    require(out.text() == "{\n  " + quoted + ": null\n}", "key differs from the plain escaping");
  }

  const std::size_t depth = size > 0 ? data[0] % 24 : 0;
  const std::span<const uint8_t> bytes(data, size);
  check_integers<std::uint8_t>(bytes, depth);
  check_integers<std::int8_t>(bytes, depth);
  check_integers<std::uint16_t>(bytes, depth);
  check_integers<std::int16_t>(bytes, depth);
  check_integers<std::uint32_t>(bytes, depth);
  check_integers<std::int32_t>(bytes, depth);
  check_integers<std::uint64_t>(bytes, depth);
  check_integers<std::int64_t>(bytes, depth);
  return 0;
}
