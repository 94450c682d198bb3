#include "json/object_run.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "codec/internal_fault.hpp"
#include "support/json_plain.hpp"

namespace zarv::json {
namespace {

using literals::operator""_key;

using test::written;

// Keys short and long: at deep nesting a lead is longer than one fixed copy.
constexpr std::array kKeys = {"id"_key, "flag"_key, "a_field_name_longer_than_one_fixed_copy"_key, "last"_key};
constexpr std::size_t kFlagKey = 1;
constexpr std::size_t kWideKey = 2;

// The value of member `key` of object `n`: numbers at the decimal tables'
// edges and at the widest, and both booleans.
std::int64_t signed_value(std::size_t n, std::size_t key) {
  static constexpr std::array<std::int64_t, 8> values = {
      0, -1, -999, -1000, 999, 1000000, std::numeric_limits<std::int64_t>::min(), 42};
  return values[(n + key) % values.size()];
}
bool flag_value(std::size_t n) { return n % 3 == 1; }
constexpr std::uint64_t kWide = std::numeric_limits<std::uint64_t>::max();

// `objects` objects at `depth` members deep: inside an array, or as the
// value of a key; the same document by member calls or by object runs.
std::string document(std::size_t depth, bool after_key, std::size_t objects, std::optional<FixedString> fixed,
                     bool run) {
  return written([&](Writer& w) {
    const std::size_t containers = depth - 1;
    for (std::size_t i = 0; i + 1 < containers; ++i) w.begin_array();
    if (containers > 0) {
      if (after_key) {
        w.begin_object();
        w.key("before"_key);
        w.uint_value(7);
      } else {
        w.begin_array();
      }
    }
    const MemberLeads leads(depth, kKeys, fixed);
    for (std::size_t n = 0; n < objects; ++n) {
      if (containers > 0 && after_key) w.key(std::to_string(n));
      const auto fixed_here = [&](std::size_t key) { return fixed && fixed->index == key; };
      if (run) {
        ObjectRun r(w, leads);
        for (std::size_t key = 0; key < kKeys.size(); ++key) {
          if (fixed_here(key)) continue;
          if (key == kFlagKey) {
            r.boolean(flag_value(n));
          } else if (key == kWideKey) {
            r.integer(kWide);
          } else {
            r.integer(signed_value(n, key));
          }
        }
        r.finish();
      } else {
        w.begin_object();
        for (std::size_t key = 0; key < kKeys.size(); ++key) {
          if (fixed_here(key)) {
            w.string_member(kKeys[key], fixed->value);
          } else if (key == kFlagKey) {
            w.bool_member(kKeys[key], flag_value(n));
          } else if (key == kWideKey) {
            w.integer_member(kKeys[key], kWide);
          } else {
            w.integer_member(kKeys[key], signed_value(n, key));
          }
        }
        w.end_object();
      }
      if (containers == 0) break;  // one top-level value
    }
    if (containers > 0) after_key ? w.end_object() : w.end_array();
    for (std::size_t i = 0; i + 1 < containers; ++i) w.end_array();
  });
}

// Objects written as runs read exactly as the same members written one by
// one: with the fixed string first, in the middle, last or absent, one that
// needs escaping, at depths whose leads fit one fixed copy and deeper, and
// as array elements and as values of keys.
TEST(ObjectRun, ReadsLikeMemberCalls) {
  const std::vector<std::optional<FixedString>> fixed_members = {
      std::nullopt,
      FixedString{0, "door"},
      FixedString{2, "miscItem"},
      FixedString{3, "cloth"},
      FixedString{1, "tab\there \"quoted\" \x01"},
  };
  for (const std::size_t depth : {1u, 2u, 14u, 15u, 16u, 40u}) {
    for (const bool after_key : {false, true}) {
      for (const std::size_t objects : {0u, 1u, 100u}) {
        for (const auto& fixed : fixed_members) {
          const std::string expected = document(depth, after_key, objects, fixed, false);
          EXPECT_EQ(document(depth, after_key, objects, fixed, true), expected)
              << "depth " << depth << (after_key ? " after a key, " : " in an array, ") << objects << " objects, "
              << (fixed ? "fixed member " + std::to_string(fixed->index) : "no fixed member");
        }
      }
    }
  }
}

TEST(ObjectRun, ObjectsWithoutValues) {
  const std::array<PlainKey, 1> only_type = {"type"_key};
  const MemberLeads type_only(2, only_type, FixedString{0, "cloud"});
  const MemberLeads no_keys(2, {});
  const std::string text = written([&](Writer& w) {
    w.begin_array();
    for (const MemberLeads* leads : {&type_only, &no_keys}) {
      ObjectRun run(w, *leads);
      run.finish();
    }
    w.end_array();
  });
  EXPECT_EQ(text, "[\n  {\n    \"type\": \"cloud\"\n  },\n  {}\n]");
}

TEST(ObjectRun, MisuseIsAnInternalFault) {
  const MemberLeads leads(2, kKeys);
  // The leads' depth must be where the object's members go.
  EXPECT_THROW(written([&](Writer& w) { ObjectRun run(w, leads); }), InternalFault);
  EXPECT_THROW(written([&](Writer& w) {
                 w.begin_array();
                 w.begin_array();
                 ObjectRun run(w, leads);
               }),
               InternalFault);
  // An object's value needs its key, as any value does.
  EXPECT_THROW(written([&](Writer& w) {
                 w.begin_object();
                 ObjectRun run(w, leads);
               }),
               InternalFault);
  // Every key takes exactly one value.
  EXPECT_THROW(written([&](Writer& w) {
                 w.begin_array();
                 ObjectRun run(w, leads);
                 run.integer(1);
                 run.finish();
               }),
               InternalFault);
  EXPECT_THROW(written([&](Writer& w) {
                 w.begin_array();
                 ObjectRun run(w, leads);
                 for (int i = 0; i < 5; ++i) run.integer(i);
               }),
               InternalFault);
  EXPECT_THROW(MemberLeads(0, kKeys), InternalFault);
  EXPECT_THROW(MemberLeads(1, kKeys, FixedString{4, "past"}), InternalFault);
}

}  // namespace
}  // namespace zarv::json
