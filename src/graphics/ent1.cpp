/*
 * Parses the archive index from item 0: a big-endian magic, two 16-bit counts, then that many type
 * headers and that many 8-byte entries. Any layout other than the one fixed shape is refused.
 * After a successful parse, build_index sorts (class key, entry number) pairs, so entries_with_key
 * finds a key's run by binary search and find returns that run's last entry. Errors in the counted
 * fields are wrapped in frames naming the field and Ent1Raw.
 */
#include "graphics/ent1.hpp"

#include <algorithm>
#include <string>

#include "codec/byte_cursor.hpp"
#include "codec/narrow.hpp"
#include "codec/result.hpp"

namespace zarv::graphics {
namespace {

using codec::ByteCursor;
using codec::ByteOrder;
using codec::RecordError;

// The index's outer record has counted arrays, so it is read by hand; its
// field frames name it as the declared records name themselves.
constexpr std::string_view kEnt1Raw = "Ent1Raw";
// The source position attached to every Ent1Raw field frame.
constexpr codec::SourceLocation kEnt1RawLocation{__FILE__, __LINE__};

constexpr std::uint16_t kMagic = 0x8001;  // big-endian, like the whole index

// The one record shape the library reads: T1 I1 D1 S1 F1 G1 P2.
constexpr std::array<TypeHeader, 7> kExpectedLayout{
    {{'T', 1}, {'I', 1}, {'D', 1}, {'S', 1}, {'F', 1}, {'G', 1}, {'P', 2}}};

RecordError in_ent1_field(RecordError&& error, std::string_view field) {
  return std::move(error).in_field(field, kEnt1Raw, kEnt1RawLocation);
}

// Fails with end of input, framed by the field name, when fewer than two bytes remain.
codec::Result<std::uint16_t, RecordError> read_count(ByteCursor& cursor, std::string_view field) {
  auto value = cursor.read<std::uint16_t>(ByteOrder::Big);
  if (!value) return tl::unexpected(in_ent1_field(RecordError::end_of_input(), field));
  return *value;
}

// Reads `count` records into `out`.
template <class T>
codec::Result<void, RecordError> read_records(ByteCursor& cursor, std::size_t count, std::vector<T>& out,
                                              std::string_view field) {
  // The record codec reads count records big-endian; on failure, its error gets this field's frame
  // added.
  auto records = codec::read_record_list<T>(cursor, count, ByteOrder::Big);
  if (!records) return tl::unexpected(in_ent1_field(std::move(records.error()), field));
  out = std::move(*records);
  return {};
}

bool is_expected_layout(const std::vector<TypeHeader>& headers) {
  // An index with no type headers is taken as having the expected layout.
  if (headers.empty()) return true;
  // The four-iterator form also fails when the lengths differ, so eight pairs are refused even
  // when the first seven match.
  return std::equal(
      headers.begin(), headers.end(), kExpectedLayout.begin(), kExpectedLayout.end(),
      [](const TypeHeader& a, const TypeHeader& b) { return a.letter == b.letter && a.width == b.width; });
}

}  // namespace

codec::Result<Ent1, Error> Ent1::parse(std::span<const std::uint8_t> bytes) {
  ByteCursor cursor(bytes);
  auto magic = cursor.read<std::uint16_t>(ByteOrder::Big);
  if (!magic) return tl::unexpected(Error(RecordError::end_of_input()));
  // A wrong magic is reported at offset 0, with its value in decimal.
  if (*magic != kMagic) {
    return tl::unexpected(Error(RecordError::bad_magic(0, std::to_string(*magic))));
  }
  Ent1 ent1;
  ZARV_TRY(n_raw_entries, read_count(cursor, "n_raw_entries"));
  ZARV_TRY(n_type_headers, read_count(cursor, "n_type_headers"));
  ent1.n_raw_entries = n_raw_entries;
  ent1.n_type_headers = n_type_headers;
  ZARV_TRY_VOID(read_records(cursor, ent1.n_type_headers, ent1.type_headers, "type_headers"));
  ZARV_TRY_VOID(read_records(cursor, ent1.n_raw_entries, ent1.entries, "entries"));
  // This is checked only after all records are read, so a truncated index reports end of input
  // rather than a layout error.
  if (!is_expected_layout(ent1.type_headers)) {
    Ent1Layout layout;
    layout.layout.reserve(ent1.type_headers.size());
    for (const auto& h : ent1.type_headers) layout.layout.emplace_back(h.letter, h.width);
    return tl::unexpected(Error(std::move(layout)));
  }
  ent1.build_index();
  return ent1;
}

void Ent1::build_index() {
  index_.clear();
  index_.reserve(entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    index_.emplace_back(class_key(entries[e]), codec::narrow<std::uint32_t>(e, "archive entry number"));
  }
  // Pairs are unique (distinct entry numbers), so a plain sort keeps each
  // key's entries in file order.
  std::sort(index_.begin(), index_.end());
  // index_entries_ copies the second half of each sorted pair, so a key's run can be handed out as
  // one contiguous span.
  index_entries_.resize(index_.size());
  std::transform(index_.begin(), index_.end(), index_entries_.begin(), [](const auto& slot) { return slot.second; });
}

std::span<const std::uint32_t> Ent1::entries_with_key(ClassKey key) const {
  auto by_key = [](const std::pair<ClassKey, std::uint32_t>& slot, ClassKey k) { return slot.first < k; };
  auto first = std::lower_bound(index_.begin(), index_.end(), key, by_key);
  auto last = first;
  while (last != index_.end() && last->first == key) ++last;
  const auto begin = static_cast<std::size_t>(first - index_.begin());
  return std::span<const std::uint32_t>(index_entries_).subspan(begin, static_cast<std::size_t>(last - first));
}

const GraphicFileEntry* Ent1::find(std::uint8_t cls1, std::uint8_t cls2, std::uint8_t cls3, std::uint8_t cls4) const {
  auto numbers = entries_with_key(class_key(cls1, cls2, cls3, cls4));
  if (numbers.empty()) return nullptr;
  // The run is in file order, so back() is the last entry in the file with this key.
  return &entries[numbers.back()];
}

}  // namespace zarv::graphics
