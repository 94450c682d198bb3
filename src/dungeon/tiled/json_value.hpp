#pragma once
// A JSON document held whole, for maps whose keys come in whatever order
// and shape the editor that saved them chose.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/result.hpp"
#include "json/error.hpp"

namespace zarv::dungeon::tiled {

struct Member;

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::vector<Member> members;

  // The member named `key`, or null when there is none (or this is no object).
  const Value* find(std::string_view key) const;
  bool is_integer() const;
};

struct Member {
  std::string key;
  Value value;
};

// "a boolean", "a number", ...: how a value is named in a problem.
std::string_view kind_name(Value::Kind kind);

codec::Result<Value, json::JsonError> parse_value(std::string_view text);

}  // namespace zarv::dungeon::tiled
