#include "json/object_run.hpp"

#include "codec/byte_buffer.hpp"
#include "codec/internal_fault.hpp"

namespace zarv::json {

namespace {

// The fixed string member as the writer writes it: its rendered key, then
// the value quoted and escaped by the writer's own string code.
std::string render_fixed_member(PlainKey key, std::string_view value) {
  codec::ByteBuffer quoted;
  Writer(quoted).string_value(value);
  std::string text(key.rendered(), key.rendered_size());
  text.append(reinterpret_cast<const char*>(quoted.data()), quoted.size());
  return text;
}

}  // namespace

MemberLeads::MemberLeads(std::size_t depth, std::span<const PlainKey> keys, std::optional<FixedString> fixed)
    : depth_(depth) {
  if (depth == 0) throw InternalFault("json writer: object members at depth 0");
  if (fixed && fixed->index >= keys.size()) throw InternalFault("json writer: fixed member past the keys");
  const std::string indent(2 * depth, ' ');
  // Text waiting for the next lead: the fixed member, once rendered.
  std::string pending;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string text = std::move(pending);
    pending.clear();
    text += i == 0 ? "\n" : ",\n";
    text += indent;
    if (fixed && fixed->index == i) {
      pending = text + render_fixed_member(keys[i], fixed->value);
      continue;
    }
    text.append(keys[i].rendered(), keys[i].rendered_size());
    leads_.push_back(add(text));
  }
  if (keys.empty()) {
    tail_ = add("}");
  } else {
    tail_ = add(pending + "\n" + std::string(2 * (depth - 1), ' ') + "}");
  }
  for (const Text& lead : leads_) room_ += lead.length + kValueMax;
  room_ += tail_.length + kSlack;
}

MemberLeads::Text MemberLeads::add(std::string_view text) {
  const Text added{texts_.size(), text.size()};
  texts_.append(text);
  // The fixed-size copy of this text reads kSlack bytes from its start.
  texts_.append(kSlack, '\0');
  return added;
}

void ObjectRun::more_values_than_keys() { throw InternalFault("json writer: object run given more values than keys"); }
void ObjectRun::missing_value() { throw InternalFault("json writer: object run missing a value"); }
void ObjectRun::wrong_depth() { throw InternalFault("json writer: object run at the wrong depth"); }

}  // namespace zarv::json
