#include "mac/fork_writer.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/byte_cursor.hpp"
#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "mac/byte_order.hpp"

namespace zarv::mac {
namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kTypeEntryBytes = 8;
constexpr std::size_t kReferenceBytes = 12;
constexpr std::size_t kLengthFieldSize = 4;
constexpr std::uint16_t kUnnamed = 0xFFFF;
constexpr std::uint64_t kMaxU16 = 0xFFFF;
constexpr std::uint64_t kMaxU24 = 0xFFFFFF;
constexpr std::uint64_t kMaxU32 = 0xFFFFFFFF;
constexpr std::size_t kMaxResourcesOfType = 65536;

std::uint32_t get_be(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
  return value;
}

// Every position written is one the edit kept track of; one outside the
// bytes is a fault of this writer, never a write past them.
void put_be(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
  if (at > bytes.size() || size > bytes.size() - at)
    throw InternalFault("resource fork field written outside the fork");
  for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

std::vector<std::uint8_t> be_bytes(std::uint32_t value, std::size_t size) {
  std::vector<std::uint8_t> out(size);
  put_be(out, 0, value, size);
  return out;
}

// A field's value checked against what it can hold.
codec::Result<std::uint32_t, WriteError> field(std::string_view what, std::uint64_t value, std::uint64_t limit) {
  if (value > limit) return tl::unexpected(WriteError(write_error::FieldOverflow{what, value, limit}));
  return static_cast<std::uint32_t>(value);
}

// A fork as the positions (from the fork's start) of everything that
// points somewhere: the edits move bytes, and each move shifts the
// positions behind it; the relative fields are written back from these at
// the end.
class EditableFork {
 public:
  struct Type {
    TypeCode code{};
    std::size_t entry_at = 0;
    std::size_t refs_at = 0;
    std::size_t count = 0;
  };
  struct Reference {
    std::size_t type = 0;  // index into types_
    std::size_t entry_at = 0;
    std::size_t payload_at = 0;  // the length field
    std::size_t payload_size = 0;
    std::optional<std::size_t> name_at;  // the length byte
    std::int16_t id = 0;
  };

  // The fork must have parsed: every position read here is in range.
  explicit EditableFork(std::span<const std::uint8_t> fork) : bytes_(fork.begin(), fork.end()) {
    data_at_ = get_be(fork, 0, 4);
    map_at_ = get_be(fork, 4, 4);
    data_length_ = get_be(fork, 8, 4);
    map_length_ = get_be(fork, 12, 4);
    map_copies_header_ =
        std::equal(fork.begin(), fork.begin() + kHeaderBytes, fork.begin() + static_cast<std::ptrdiff_t>(map_at_));
    type_list_at_ = map_at_ + get_be(fork, map_at_ + 24, 2);
    name_list_at_ = map_at_ + get_be(fork, map_at_ + 26, 2);
    const std::uint32_t stored_types = get_be(fork, type_list_at_, 2);
    const std::size_t type_count = stored_types == 0xFFFF ? 0 : stored_types + 1;
    for (std::size_t t = 0; t < type_count; ++t) {
      const std::size_t entry = type_list_at_ + 2 + kTypeEntryBytes * t;
      Type type;
      std::copy_n(fork.begin() + static_cast<std::ptrdiff_t>(entry), 4, type.code.begin());
      type.entry_at = entry;
      type.count = get_be(fork, entry + 4, 2) + std::size_t{1};
      type.refs_at = type_list_at_ + get_be(fork, entry + 6, 2);
      types_.push_back(type);
      for (std::size_t k = 0; k < type.count; ++k) {
        const std::size_t at = type.refs_at + kReferenceBytes * k;
        Reference ref;
        ref.type = t;
        ref.entry_at = at;
        ref.id = static_cast<std::int16_t>(get_be(fork, at, 2));
        const std::uint32_t name = get_be(fork, at + 2, 2);
        if (name != kUnnamed) ref.name_at = name_list_at_ + name;
        ref.payload_at = data_at_ + get_be(fork, at + 5, 3);
        ref.payload_size = get_be(fork, ref.payload_at, 4);
        references_.push_back(ref);
      }
    }
  }

  const std::vector<Reference>& references() const { return references_; }
  const std::vector<Type>& types() const { return types_; }

  // The first reference of this type and id, in map order.
  std::optional<std::size_t> find(const TypeCode& code, std::int16_t id) const {
    for (std::size_t i = 0; i < references_.size(); ++i) {
      if (references_[i].id == id && types_[references_[i].type].code == code) return i;
    }
    return std::nullopt;
  }

  // Another reference whose payload (with its length field) shares bytes
  // with reference `r`'s, if any.
  std::optional<std::size_t> payload_sharer(std::size_t r) const {
    const auto& me = references_[r];
    const std::size_t begin = me.payload_at;
    const std::size_t end = me.payload_at + kLengthFieldSize + me.payload_size;
    for (std::size_t i = 0; i < references_.size(); ++i) {
      const auto& other = references_[i];
      if (i != r && other.payload_at < end && begin < other.payload_at + kLengthFieldSize + other.payload_size)
        return i;
    }
    return std::nullopt;
  }

  // Whether another reference's name shares bytes with reference `r`'s.
  bool name_shared(std::size_t r) const {
    const std::size_t begin = *references_[r].name_at;
    const std::size_t end = begin + 1 + bytes_[begin];
    for (std::size_t i = 0; i < references_.size(); ++i) {
      const auto& other = references_[i].name_at;
      if (i != r && other && *other < end && begin < *other + 1 + bytes_[*other]) return true;
    }
    return false;
  }

  codec::Result<void, WriteError> replace_payload(std::size_t r, std::span<const std::uint8_t> payload) {
    ZARV_TRY(length, field("a payload length", payload.size(), kMaxU32));
    std::vector<std::uint8_t> block = be_bytes(length, kLengthFieldSize);
    block.insert(block.end(), payload.begin(), payload.end());
    Reference& ref = references_[r];
    const std::size_t old_size = kLengthFieldSize + ref.payload_size;
    ref.payload_size = payload.size();
    return splice(ref.payload_at, old_size, block, Area::Data, r);
  }

  // Adds a resource without a name; returns nothing or why not.
  codec::Result<void, WriteError> add(const TypeCode& code, std::int16_t id, std::span<const std::uint8_t> payload) {
    ZARV_TRY(length, field("a payload length", payload.size(), kMaxU32));
    std::size_t data_end = data_at_;
    for (const Reference& ref : references_)
      data_end = std::max(data_end, ref.payload_at + kLengthFieldSize + ref.payload_size);
    std::vector<std::uint8_t> block = be_bytes(length, kLengthFieldSize);
    block.insert(block.end(), payload.begin(), payload.end());
    ZARV_TRY_VOID(splice(data_end, 0, block, Area::Data));
    Reference ref;
    ref.id = id;
    ref.payload_at = data_end;
    ref.payload_size = payload.size();

    const auto found = std::find_if(types_.begin(), types_.end(), [&](const Type& t) { return t.code == code; });
    if (found != types_.end()) {
      if (found->count == kMaxResourcesOfType)
        return tl::unexpected(
            WriteError(write_error::FieldOverflow{"resources of one type", found->count + 1, kMaxResourcesOfType}));
      ref.type = static_cast<std::size_t>(found - types_.begin());
      ref.entry_at = found->refs_at + kReferenceBytes * found->count;
      ZARV_TRY_VOID(splice(ref.entry_at, 0, std::vector<std::uint8_t>(kReferenceBytes, 0), Area::Map));
      ++types_[ref.type].count;
    } else {
      // A new type entry after the last, with its list after every other.
      const std::size_t entry_at = type_list_at_ + 2 + kTypeEntryBytes * types_.size();
      std::vector<std::uint8_t> entry(kTypeEntryBytes, 0);
      std::copy(code.begin(), code.end(), entry.begin());
      ZARV_TRY_VOID(splice(entry_at, 0, entry, Area::Map));
      std::size_t refs_end = entry_at + kTypeEntryBytes;
      for (const Type& t : types_) refs_end = std::max(refs_end, t.refs_at + kReferenceBytes * t.count);
      ZARV_TRY_VOID(splice(refs_end, 0, std::vector<std::uint8_t>(kReferenceBytes, 0), Area::Map));
      // Only now: the new list's start must not move with what it holds.
      types_.push_back({code, entry_at, refs_end, 1});
      ref.type = types_.size() - 1;
      ref.entry_at = refs_end;
    }
    // Attributes and the reserved handle are 0; finish() writes the rest.
    // In map order: after the last reference of its type.
    const auto after = std::find_if(references_.begin(), references_.end(),
                                    [&](const Reference& other) { return other.type > ref.type; });
    references_.insert(after, ref);
    return {};
  }

  codec::Result<void, WriteError> remove(std::size_t r) {
    const Reference ref = references_[r];
    struct Cut {
      std::size_t at, size;
      Area area;
      std::string_view what;
    };
    std::vector<Cut> cuts = {{ref.entry_at, kReferenceBytes, Area::Map, "reference"}};
    if (ref.name_at && !name_shared(r)) cuts.push_back({*ref.name_at, 1u + bytes_[*ref.name_at], Area::Map, "name"});
    if (!payload_sharer(r))
      cuts.push_back({ref.payload_at, kLengthFieldSize + ref.payload_size, Area::Data, "resource payload"});
    references_.erase(references_.begin() + static_cast<std::ptrdiff_t>(r));
    if (--types_[ref.type].count == 0) {
      cuts.push_back({types_[ref.type].entry_at, kTypeEntryBytes, Area::Map, "type entry"});
      types_.erase(types_.begin() + static_cast<std::ptrdiff_t>(ref.type));
      for (Reference& other : references_) {
        if (other.type > ref.type) --other.type;
      }
    }
    // Last first: a cut moves only what lies behind it, so the positions
    // of the cuts still to come stay true.
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.at > b.at; });
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      if (cuts[i + 1].at + cuts[i + 1].size > cuts[i].at)
        return tl::unexpected(WriteError(write_error::LayoutOverlap{cuts[i].what, cuts[i].at}));
    }
    for (const Cut& cut : cuts) ZARV_TRY_VOID(splice(cut.at, cut.size, {}, cut.area));
    return {};
  }

  // Writes every position back into its field and hands over the fork.
  codec::Result<std::vector<std::uint8_t>, WriteError> finish() && {
    ZARV_TRY(data_at, field("a data area offset", data_at_, kMaxU32));
    ZARV_TRY(map_at, field("a resource map offset", map_at_, kMaxU32));
    put_be(bytes_, 0, data_at, 4);
    put_be(bytes_, 4, map_at, 4);
    put_be(bytes_, 8, static_cast<std::uint32_t>(data_length_), 4);
    put_be(bytes_, 12, static_cast<std::uint32_t>(map_length_), 4);
    if (map_copies_header_)
      std::copy_n(bytes_.begin(), kHeaderBytes, bytes_.begin() + static_cast<std::ptrdiff_t>(map_at_));
    ZARV_TRY(type_list, field("a type list offset", type_list_at_ - map_at_, kMaxU16));
    put_be(bytes_, map_at_ + 24, type_list, 2);
    const bool named = std::any_of(references_.begin(), references_.end(), [](const auto& r) { return r.name_at; });
    // Where no resource has a name the offset is never read and may be
    // past what it can hold; it saturates then.
    if (named || name_list_at_ - map_at_ <= kMaxU16) {
      ZARV_TRY(name_list, field("a name list offset", name_list_at_ - map_at_, kMaxU16));
      put_be(bytes_, map_at_ + 26, name_list, 2);
    } else {
      put_be(bytes_, map_at_ + 26, 0xFFFF, 2);
    }
    put_be(bytes_, type_list_at_, types_.empty() ? 0xFFFF : static_cast<std::uint32_t>(types_.size() - 1), 2);
    for (const Type& type : types_) {
      std::copy(type.code.begin(), type.code.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(type.entry_at));
      put_be(bytes_, type.entry_at + 4, static_cast<std::uint32_t>(type.count - 1), 2);
      ZARV_TRY(refs, field("a reference list offset", type.refs_at - type_list_at_, kMaxU16));
      put_be(bytes_, type.entry_at + 6, refs, 2);
    }
    for (const Reference& ref : references_) {
      put_be(bytes_, ref.entry_at, static_cast<std::uint16_t>(ref.id), 2);
      std::uint32_t name = kUnnamed;
      if (ref.name_at) {
        ZARV_TRY(offset, field("a name offset", *ref.name_at - name_list_at_, kMaxU16 - 1));
        name = offset;
      }
      put_be(bytes_, ref.entry_at + 2, name, 2);
      ZARV_TRY(payload, field("a payload offset", ref.payload_at - data_at_, kMaxU24));
      put_be(bytes_, ref.entry_at + 5, payload, 3);  // after the attributes byte, which stays
    }
    return std::move(bytes_);
  }

 private:
  enum class Area : std::uint8_t { Data, Map };

  // Replaces `removed` bytes at `at` by `inserted` and moves every position
  // behind them. A position at `at` itself moves when bytes are inserted
  // there, for what was there now follows them, except the start of the
  // data area when a payload is put at its very start. `keep` is a
  // reference whose payload is the bytes replaced.
  codec::Result<void, WriteError> splice(std::size_t at, std::size_t removed, std::span<const std::uint8_t> inserted,
                                         Area area, std::optional<std::size_t> keep = std::nullopt) {
    const std::size_t end = at + removed;
    if (at > bytes_.size() || removed > bytes_.size() - at)
      return tl::unexpected(WriteError(write_error::LayoutOverlap{"edited structure", at}));
    const auto check = [&](std::string_view what, std::size_t p) -> codec::Result<void, WriteError> {
      if (removed != 0 && p > at && p < end) return tl::unexpected(WriteError(write_error::LayoutOverlap{what, p}));
      return {};
    };
    ZARV_TRY_VOID(check("resource map", map_at_));
    ZARV_TRY_VOID(check("data area", data_at_));
    ZARV_TRY_VOID(check("type list", type_list_at_));
    ZARV_TRY_VOID(check("name list", name_list_at_));
    for (const Type& t : types_) ZARV_TRY_VOID(check("reference list", t.refs_at));
    for (std::size_t i = 0; i < references_.size(); ++i) {
      if (!keep || i != *keep) ZARV_TRY_VOID(check("resource payload", references_[i].payload_at));
      if (references_[i].name_at) ZARV_TRY_VOID(check("resource name", *references_[i].name_at));
    }
    const auto shift = [&](std::size_t& p, bool moves_at_start) {
      if (p >= end && (removed != 0 || p > at || moves_at_start)) p = p - removed + inserted.size();
    };
    shift(data_at_, area == Area::Map);
    shift(map_at_, true);
    shift(type_list_at_, true);
    shift(name_list_at_, true);
    for (Type& t : types_) {
      shift(t.entry_at, true);
      shift(t.refs_at, true);
    }
    for (std::size_t i = 0; i < references_.size(); ++i) {
      Reference& r = references_[i];
      shift(r.entry_at, true);
      if (!keep || i != *keep) shift(r.payload_at, true);
      if (r.name_at) shift(*r.name_at, true);
    }
    std::int64_t& length = area == Area::Data ? data_length_ : map_length_;
    length += static_cast<std::int64_t>(inserted.size()) - static_cast<std::int64_t>(removed);
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bytes_.begin() + static_cast<std::ptrdiff_t>(end));
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return {};
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t data_at_ = 0;
  std::size_t map_at_ = 0;
  std::size_t type_list_at_ = 0;
  std::size_t name_list_at_ = 0;
  // The header's two lengths, kept as they were and moved by what the edit
  // adds or takes away (stored modulo 2^32, as a stored field wraps).
  std::int64_t data_length_ = 0;
  std::int64_t map_length_ = 0;
  bool map_copies_header_ = false;
  std::vector<Type> types_;
  std::vector<Reference> references_;
};

// A MacBinary header's check value covers its first 124 bytes and follows them.
constexpr std::size_t kCrcCovers = 124;

// A file is only handed out when it reads back in its wrapper as the edit
// meant: `count` resources, and this type and id with `payload` (or, with
// none, whatever the edit left there). An edit may leave a layout the input
// got away with unreadable (a data area at the end of the file, emptied),
// a bare fork whose moved header now looks like a wrapper, or, in a fork
// whose header, map and lists share bytes, one field written over another.
codec::Result<void, WriteError> reads_back(std::span<const std::uint8_t> file, ForkWrapper wrapper, std::size_t count,
                                           const TypeCode& type, std::int16_t id,
                                           std::optional<std::span<const std::uint8_t>> payload) {
  const auto unreadable = [](std::string reason) {
    return tl::unexpected(WriteError(write_error::Unreadable{std::move(reason)}));
  };
  auto unwrapped = unwrap_resource_fork_tagged(file);
  if (!unwrapped) return unreadable(unwrapped.error().message());
  if (unwrapped->wrapper != wrapper) return unreadable("it would be taken for another wrapper");
  auto parsed = ResourceFork::parse(unwrapped->fork);
  if (!parsed) return unreadable(parsed.error().message());
  const Resource* found = parsed->find(type, id);
  if (parsed->resources.size() != count ||
      (payload &&
       (found == nullptr || !std::equal(found->data.begin(), found->data.end(), payload->begin(), payload->end()))))
    return unreadable("the fork's structures share bytes, and the edit of one changes another");
  return {};
}

std::size_t round_up_128(std::size_t n) { return (n + 127) / 128 * 128; }

// The edited fork put back into the wrapper the input had, every other
// byte of the wrapper kept.
codec::Result<codec::ByteBuffer, WriteError> rewrap(std::span<const std::uint8_t> input, const UnwrappedFork& old,
                                                    const std::vector<std::uint8_t>& fork) {
  if (old.wrapper == ForkWrapper::Raw) return codec::ByteBuffer(fork);
  const std::size_t fork_at = static_cast<std::size_t>(old.fork.data() - input.data());
  const std::size_t old_end = fork_at + old.fork.size();
  std::vector<std::uint8_t> out(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(fork_at));
  out.insert(out.end(), fork.begin(), fork.end());
  ZARV_TRY(length, field("a resource fork length", fork.size(), kMaxU32));

  if (old.wrapper == ForkWrapper::AppleDouble) {
    out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(old_end), input.end());
    const std::size_t count = get_be(input, 24, 2);
    // The entry list is rewritten where it lies, so it must lie before the
    // fork, and no other entry's data may be bytes of the fork.
    if (fork_at < 26 + 12 * count)
      return tl::unexpected(WriteError(write_error::LayoutOverlap{"AppleDouble entry list", 26}));
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = 26 + 12 * i;
      const std::size_t offset = get_be(input, entry + 4, 4);
      const std::size_t size = get_be(input, entry + 8, 4);
      if (offset != fork_at && size != 0 && offset < old_end && fork_at < offset + size)
        return tl::unexpected(WriteError(write_error::LayoutOverlap{"AppleDouble entry", offset}));
    }
    bool fork_entry_seen = false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = 26 + 12 * i;
      const std::uint32_t entry_id = get_be(input, entry, 4);
      const std::uint32_t offset = get_be(input, entry + 4, 4);
      if (entry_id == 2 && !fork_entry_seen) {
        fork_entry_seen = true;
        put_be(out, entry + 8, length, 4);
      } else if (offset >= old_end) {
        ZARV_TRY(moved, field("an AppleDouble entry offset", offset - old.fork.size() + fork.size(), kMaxU32));
        put_be(out, entry + 4, moved, 4);
      }
    }
    return codec::ByteBuffer(out);
  }

  // MacBinary: the fork padded to a whole number of 128-byte blocks, then
  // whatever followed the old fork's padding. An input cut off before its
  // padding ended stays without it.
  const std::size_t old_padded_end = fork_at + round_up_128(old.fork.size());
  if (input.size() >= old_padded_end) {
    // A fork of the old length keeps the old padding's bytes, whatever they
    // are; another gets zeros.
    if (fork.size() == old.fork.size()) {
      out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(old_end),
                 input.begin() + static_cast<std::ptrdiff_t>(old_padded_end));
    }
    out.resize(fork_at + round_up_128(fork.size()), 0);
    out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(old_padded_end), input.end());
  } else {
    out.insert(out.end(), input.begin() + static_cast<std::ptrdiff_t>(old_end), input.end());
  }
  const bool crc_was_valid = mac_binary_crc(input.first(kCrcCovers)) == get_be(input, kCrcCovers, 2);
  put_be(out, 87, length, 4);
  // A header without a valid check value (the first MacBinary had none)
  // is left without one.
  if (crc_was_valid) put_be(out, kCrcCovers, mac_binary_crc(std::span(out).first(kCrcCovers)), 2);
  return codec::ByteBuffer(out);
}

}  // namespace

std::uint16_t mac_binary_crc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= static_cast<std::uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

codec::Result<EditedFork, WriteError> replace_resource(std::span<const std::uint8_t> input, const TypeCode& type,
                                                       std::int16_t id, std::span<const std::uint8_t> payload) {
  auto unwrapped = unwrap_resource_fork_tagged(input);
  if (!unwrapped) return tl::unexpected(WriteError(std::move(unwrapped.error())));
  if (auto parsed = ResourceFork::parse(unwrapped->fork); !parsed)
    return tl::unexpected(WriteError(std::move(parsed.error())));
  EditableFork layout(unwrapped->fork);
  ForkChange change = ForkChange::Replaced;
  if (const auto r = layout.find(type, id)) {
    if (const auto other = layout.payload_sharer(*r)) {
      const auto& refs = layout.references();
      return tl::unexpected(
          WriteError(write_error::SharedPayload{type, id, layout.types()[refs[*other].type].code, refs[*other].id}));
    }
    ZARV_TRY_VOID(layout.replace_payload(*r, payload));
  } else {
    change = ForkChange::Added;
    ZARV_TRY_VOID(layout.add(type, id, payload));
  }
  const std::size_t count = layout.references().size();
  ZARV_TRY(fork, std::move(layout).finish());
  ZARV_TRY(file, rewrap(input, *unwrapped, fork));
  ZARV_TRY_VOID(reads_back(file.bytes(), unwrapped->wrapper, count, type, id, payload));
  return EditedFork{std::move(file), change};
}

codec::Result<std::optional<codec::ByteBuffer>, WriteError> remove_resource(std::span<const std::uint8_t> input,
                                                                            const TypeCode& type, std::int16_t id) {
  auto unwrapped = unwrap_resource_fork_tagged(input);
  if (!unwrapped) return tl::unexpected(WriteError(std::move(unwrapped.error())));
  if (auto parsed = ResourceFork::parse(unwrapped->fork); !parsed)
    return tl::unexpected(WriteError(std::move(parsed.error())));
  EditableFork layout(unwrapped->fork);
  const auto r = layout.find(type, id);
  if (!r) return std::optional<codec::ByteBuffer>();
  ZARV_TRY_VOID(layout.remove(*r));
  const std::size_t count = layout.references().size();
  ZARV_TRY(fork, std::move(layout).finish());
  ZARV_TRY(file, rewrap(input, *unwrapped, fork));
  ZARV_TRY_VOID(reads_back(file.bytes(), unwrapped->wrapper, count, type, id, std::nullopt));
  return std::optional<codec::ByteBuffer>(std::move(file));
}

}  // namespace zarv::mac
