#pragma once
// Objects of one shape written many times: every object has the same keys in
// the same order at the same depth (the list of a document's records), so
// everything but the values is the same text each time. MemberLeads renders
// that text once: for each member the separator, the indentation and the
// key; ObjectRun then writes an object as one copy and one number per member,
// with one reservation for the whole object. The bytes are those of the
// writer's own member calls.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.hpp"

namespace zarv::json {

// A string member whose value is the same in every object of the shape (the
// kind of a record): it is rendered into the text around the values, so
// writing an object does not mention it.
struct FixedString {
  std::size_t index = 0;  // its position among the keys
  std::string_view value;
};

class MemberLeads {
 public:
  // The members of objects whose members sit at `depth` (1 for the members
  // of a top-level object), with these keys in this order.
  MemberLeads(std::size_t depth, std::span<const PlainKey> keys, std::optional<FixedString> fixed = std::nullopt);

  std::size_t depth() const { return depth_; }
  // How many values an object takes: the keys, less the fixed string.
  std::size_t size() const { return leads_.size(); }
  // What precedes value i: separator, indentation and key, and before them
  // the fixed string member where it comes first. Each text is followed by
  // at least kSlack readable bytes.
  const char* text(std::size_t i) const { return texts_.data() + leads_[i].offset; }
  std::size_t length(std::size_t i) const { return leads_[i].length; }
  // The closing line and "}", after the fixed string member if it is last.
  const char* tail() const { return texts_.data() + tail_.offset; }
  std::size_t tail_length() const { return tail_.length; }
  // Bytes an object's members and closing take at most, with the slack
  // that the fixed-size copies may write past them.
  std::size_t room() const { return room_; }

  // Texts up to this long are copied as one fixed-size move.
  static constexpr std::size_t kSlack = 64;
  // Widest value one member takes: a 64-bit decimal, or "false".
  static constexpr std::size_t kValueMax = 24;

 private:
  struct Text {
    std::size_t offset = 0;
    std::size_t length = 0;
  };
  Text add(std::string_view text);

  std::size_t depth_;
  std::string texts_;
  std::vector<Text> leads_;
  Text tail_;
  std::size_t room_ = 0;
};

// One object written from its leads: a value call per lead, in order, then
// finish(). Nothing reaches the output before finish(); a missing, extra or
// misplaced value is a bug in the caller and throws InternalFault, as the
// writer's own misuses do.
class ObjectRun {
 public:
  // Inline, as the value calls are: an object is a handful of members, and
  // two calls per object were a tenth of writing one.
  [[gnu::always_inline]] ObjectRun(Writer& w, const MemberLeads& leads) : w_(w), leads_(leads) {
    w_.check_value_allowed();
    if (leads.depth() != w_.stack_.size() + 1) wrong_depth();
    std::uint8_t* start = w_.out_.prepare(w_.prefix_capacity() + 1 + leads.room());
    std::uint8_t* p = w_.write_value_prefix(start);
    *p++ = '{';
    p_ = reinterpret_cast<char*>(p);
  }
  ObjectRun(const ObjectRun&) = delete;
  ObjectRun& operator=(const ObjectRun&) = delete;

  template <std::integral T>
  [[gnu::always_inline]] void integer(T value) {
    static_assert(!std::same_as<T, bool>, "booleans are not integers in JSON");
    static_assert(detail::kDecimalMax<T> <= MemberLeads::kValueMax);
    p_ = detail::write_decimal(lead(), value);
  }
  [[gnu::always_inline]] void boolean(bool value) {
    char* p = lead();
    // "true" and its terminator are five bytes, as "false" is.
    std::memcpy(p, value ? "true" : "false", 5);
    p_ = p + (value ? 4 : 5);
  }
  [[gnu::always_inline]] void finish() {
    if (next_ != leads_.size()) missing_value();
    copy_text(p_, leads_.tail(), leads_.tail_length());
    const char* end = p_ + leads_.tail_length();
    w_.out_.commit(static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(end) - w_.out_.end()));
  }

 private:
  // Copies the next lead and returns where its value goes.
  [[gnu::always_inline]] char* lead() {
    if (next_ == leads_.size()) more_values_than_keys();
    const std::size_t length = leads_.length(next_);
    copy_text(p_, leads_.text(next_), length);
    ++next_;
    return p_ + length;
  }
  [[gnu::always_inline]] static void copy_text(char* to, const char* from, std::size_t length) {
    if (length <= MemberLeads::kSlack) {
      std::memcpy(to, from, MemberLeads::kSlack);
    } else {
      std::memcpy(to, from, length);
    }
  }
  [[noreturn]] static void more_values_than_keys();
  [[noreturn]] static void missing_value();
  [[noreturn]] static void wrong_depth();

  Writer& w_;
  const MemberLeads& leads_;
  char* p_;
  std::size_t next_ = 0;
};

}  // namespace zarv::json
