// The JSON writer's table-driven numbers and block-wise escaping against a
// plain rendering: the input is written as a string value, as a key, and as
// integer arrays and members of every width (its bytes taken as values in
// the machine's order), nested as deep as its first byte says, and each
// text must be exactly what std::to_string and byte-by-byte escaping give.
// Objects written as runs, with the input as their fixed string member,
// must read exactly as the same members written one by one.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fuzz_support.hpp"
#include "json/object_run.hpp"
#include "json/writer.hpp"
#include "support/json_plain.hpp"

namespace {

namespace test = zarv::test;

// The values as members "v" of one object `depth` containers deep, with a
// "type" member holding `fixed` among them at `fixed_at`.
template <class T>
void check_object_run(std::span<const T> values, std::string_view fixed, std::size_t fixed_at, std::size_t depth) {
  using zarv::json::plain_key;
  std::vector<zarv::json::PlainKey> keys(values.size() + 1, plain_key<"v">());
  fixed_at %= keys.size();
  keys[fixed_at] = plain_key<"type">();
  const zarv::json::MemberLeads leads(depth + 1, keys, zarv::json::FixedString{fixed_at, fixed});
  const auto object = [&](bool as_run) {
    return test::written([&](zarv::json::Writer& w) {
      for (std::size_t i = 0; i < depth; ++i) w.begin_array();
      if (as_run) {
        zarv::json::ObjectRun run(w, leads);
        for (const T v : values) run.integer(v);
        run.finish();
      } else {
        w.begin_object();
        for (std::size_t k = 0, next = 0; k < keys.size(); ++k) {
          if (k == fixed_at) {
            w.string_member(keys[k], fixed);
          } else if constexpr (std::is_signed_v<T>) {
            w.integer_member(keys[k], std::int64_t{values[next++]});
          } else {
            w.integer_member(keys[k], std::uint64_t{values[next++]});
          }
        }
        w.end_object();
      }
      for (std::size_t i = 0; i < depth; ++i) w.end_array();
    });
  };
  require(object(true) == object(false), "object run differs from member calls");
}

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
  const std::string_view fixed(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  check_object_run(std::span<const T>(values), fixed, bytes.size() > 1 ? bytes[1] : 0, depth);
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
