/*
 * Parses JSON text into an owned tree of Value nodes and answers lookups on it. read_into recurses
 * through a json::Reader, picking each node's kind from the first character of the next value.
 * parse_value then requires the reader to finish cleanly, so a failure inside the tree or text
 * left after the value yields the reader's error. Object members keep the order they were read in,
 * and find returns the first member whose key matches.
 */
#include "dungeon/tiled/json_value.hpp"

#include <cmath>
#include <unordered_set>

#include "json/reader.hpp"

namespace zarv::dungeon::tiled {
namespace {

bool read_into(json::Reader& r, Value& v) {
  unsigned char c;
  if (!r.peek_value(c)) return false;
  switch (c) {
    case '{': {
      v.kind = Value::Kind::Object;
      if (!r.begin_object("a map")) return false;
      std::string_view key;
      std::unordered_set<std::string> seen;
      while (r.next_key(key)) {
        // A key repeated within one object fails the whole parse through the reader, so a parsed
        // object never holds two members with the same key.
        if (!seen.emplace(key).second) return r.fail_duplicate_field(key);
        v.members.push_back({std::string(key), Value{}});
        if (!read_into(r, v.members.back().value)) return false;
      }
      return !r.failed();
    }
    case '[':
      v.kind = Value::Kind::Array;
      if (!r.begin_array("a sequence")) return false;
      while (r.next_element()) {
        v.items.emplace_back();
        if (!read_into(r, v.items.back())) return false;
      }
      return !r.failed();
    case '"':
      v.kind = Value::Kind::String;
      return r.read_string(v.text);
    case 't':
    case 'f':
      v.kind = Value::Kind::Bool;
      return r.read_bool(v.boolean);
    case 'n':
      v.kind = Value::Kind::Null;
      return r.read_null();
    // Any other first character, including a stray one, is left to read_number to accept or
    // reject.
    default:
      v.kind = Value::Kind::Number;
      return r.read_number(v.number);
  }
}

}  // namespace

const Value* Value::find(std::string_view key) const {
  for (const auto& m : members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// Only finite whole numbers under a fixed magnitude pass: 3.0 does, while 3.5, infinity and any
// non-Number kind do not.
bool Value::is_integer() const {
  return kind == Kind::Number && std::isfinite(number) && std::floor(number) == number &&
         std::fabs(number) < 9007199254740992.0;
}

std::string_view kind_name(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return "a boolean";
    case Value::Kind::Number:
      return "a number";
    case Value::Kind::String:
      return "a string";
    case Value::Kind::Array:
      return "an array";
    case Value::Kind::Object:
      return "an object";
  }
  return "a value";
}

codec::Result<Value, json::JsonError> parse_value(std::string_view text) {
  json::Reader r(text);
  Value v;
  if (!read_into(r, v) || !r.finish()) return tl::unexpected(r.error());
  return v;
}

}  // namespace zarv::dungeon::tiled
