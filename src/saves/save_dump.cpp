/*
 * Converts between a parsed savegame and the SaveDump JSON document, in both directions. From a
 * file, base decodes the header and gameplay into named values, and self_contained adds every raw
 * section and the bit stream as Base64. Going back, reconstruct turns the blocks into bytes,
 * checks each section's length against what the headers can count, converts the gameplay values in
 * the target variant's byte order and hands everything to SaveFile to write. Base64Block keeps a
 * decode failure instead of reporting it, and the failure only surfaces when the bytes are asked
 * for.
 */
#include "saves/save_dump.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"
#include "dungeon/header.hpp"
#include "json/record_json.hpp"
#include "json/utf8.hpp"

namespace zarv::saves {
namespace {

// Each alternative of JsonError gets its own message text; a SuppressionError passes its own text
// through unchanged.
struct SaveJsonErrorText {
  std::string operator()(const Base64Failed& e) const { return "base64 decode: " + e.error.message(); }
  std::string operator()(const LengthMismatch& e) const {
    return fmt::format("field `{}`: expected {} bytes, got {}", e.field, e.expected, e.got);
  }
  std::string operator()(const WrongVariant&) const { return "wrong SaveDump variant for this operation"; }
  std::string operator()(const SuppressionError& e) const { return e.message(); }
  std::string operator()(const NotWholeEntries& e) const {
    return fmt::format("field `{}`: {} bytes are not a whole number of {}-byte entries", e.field, e.length,
                       e.entry_size);
  }
  std::string operator()(const BadNameText& e) const {
    return fmt::format("field `{}`: \"{}\" is not a name the game can show: at most {} printable ASCII characters",
                       e.field, e.text, e.width);
  }
  std::string operator()(const SectionTooLong& e) const {
    return fmt::format("field `{}`: {} bytes exceed the {} that the dungeon header can count", e.field, e.length,
                       e.limit);
  }
};

// A block of exactly `size` bytes, or the Base64 or length failure.
template <std::size_t N>
codec::Result<std::array<std::uint8_t, N>, JsonError> exact_bytes(const Base64Block& block, std::string_view field) {
  ZARV_TRY(bytes, block.bytes());
  // A Base64 failure is returned first by ZARV_TRY; only a block that decoded can fail the length
  // check.
  if (bytes.size() != N) return tl::unexpected(JsonError(LengthMismatch{std::string(field), N, bytes.size()}));
  std::array<std::uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// A name block as a text name: what the bytes show before their first NUL.
std::string shown_text(std::span<const std::uint8_t> bytes) {
  // A block with no NUL shows all of its bytes.
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), nul);
}

// The N bytes of a name block for `text`: the block itself when the text is
// what it shows already (its bytes after the NUL kept), else the text, a
// NUL and zeros. The game keeps N - 1 characters and the NUL.
template <std::size_t N>
codec::Result<std::array<std::uint8_t, N>, JsonError> name_bytes(const std::optional<std::string>& text,
                                                                 const std::array<std::uint8_t, N>& block,
                                                                 std::string field) {
  // If the text is unchanged, the stored block is returned byte for byte, junk after the NUL
  // included. Otherwise the block is rebuilt. For N = 8, "Ann" becomes 41 6E 6E followed by five
  // zeros, while an eight-character name fails because only 7 fit.
  if (!text || *text == shown_text(block)) return block;
  const bool printable = std::all_of(text->begin(), text->end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (!printable || text->size() > N - 1) return tl::unexpected(JsonError(BadNameText{std::move(field), *text, N - 1}));
  std::array<std::uint8_t, N> out{};
  std::copy(text->begin(), text->end(), out.begin());
  return out;
}

// For example, index 2 and "name" give "gameplay.champions[2].name", which is the path reported in
// BadNameText.
std::string champion_field(std::size_t index, std::string_view member) {
  return fmt::format("gameplay.champions[{}].{}", index, member);
}

// A section's bytes: copied from a document that is kept, moved out of one
// that is given up.
codec::Result<codec::ByteBuffer, JsonError> owned_bytes(const Base64Block& block) {
  ZARV_TRY(bytes, block.bytes());
  return codec::ByteBuffer(bytes);
}
codec::Result<codec::ByteBuffer, JsonError> owned_bytes(Base64Block& block) { return block.take(); }

std::optional<std::string> save_name_of(const std::array<std::uint8_t, 34>& raw) {
  const auto nul = std::find(raw.begin(), raw.end(), std::uint8_t{0});
  // A name with no NUL, or one that is not UTF-8, gets no text form; save_name_raw still carries
  // its bytes.
  if (nul == raw.end()) return std::nullopt;
  std::string name(raw.begin(), nul);
  if (!json::is_valid_utf8(name)) return std::nullopt;
  return name;
}

// Members are copied by matching field names in both directions, so the header and its JSON form
// must keep the same fields.
FileHeaderJson file_header_json(const dungeon::FileHeader& h) { return codec::copy_fields<FileHeaderJson>(h); }

dungeon::FileHeader file_header(const FileHeaderJson& j) { return codec::copy_fields<dungeon::FileHeader>(j); }

// The document's u16 values of a champion, in the order of kChampionStats.
constexpr std::array<std::uint16_t ChampionJson::*, kChampionStats.size()> kStatMembers = {
    &ChampionJson::heroflag,    &ChampionJson::cur_hp,      &ChampionJson::max_hp,
    &ChampionJson::cur_stamina, &ChampionJson::max_stamina, &ChampionJson::cur_mp,
    &ChampionJson::max_mp,      &ChampionJson::food,        &ChampionJson::water};

// A section must be whole entries and its count must fit its header field,
// or the written savegame would not read back as these sections.
codec::Result<void, JsonError> check_counted(const codec::ByteBuffer& section, std::string field,
                                             std::size_t entry_size, std::size_t max_count) {
  // For example, a 30-byte section of 4-byte entries fails here. The limit reported in
  // SectionTooLong is in bytes, max_count × entry_size.
  if (section.size() % entry_size != 0) {
    return tl::unexpected(JsonError(NotWholeEntries{std::move(field), section.size(), entry_size}));
  }
  if (section.size() / entry_size > max_count) {
    return tl::unexpected(JsonError(SectionTooLong{std::move(field), section.size(), max_count * entry_size}));
  }
  return {};
}

// The link arrays have no count of their own: a reader takes two bytes per
// column of the maps in the table, read in the file's byte order (so a
// change of variant can change it). Any other length would shift every
// later section of the written file.
codec::Result<void, JsonError> check_link_arrays(const SaveFile& save) {
  const auto table = save.map_table.bytes();
  std::size_t columns = 0;
  // A table entry that does not parse as a map adds no columns. For example, maps 32 and 16 wide
  // require 96 bytes of link arrays.
  for (std::size_t at = 0; at + dungeon::Map::kSize <= table.size(); at += dungeon::Map::kSize) {
    if (auto map = dungeon::Map::parse(table.subspan(at, dungeon::Map::kSize), save.byte_order)) {
      columns += map->width();
    }
  }
  if (save.obj_link_arrays.size() != 2 * columns) {
    return tl::unexpected(JsonError(LengthMismatch{"obj_link_arrays", 2 * columns, save.obj_link_arrays.size()}));
  }
  return {};
}

codec::Result<void, JsonError> check_sections(const SaveFile& save) {
  constexpr std::size_t u16_max = std::numeric_limits<std::uint16_t>::max();
  // map_table is checked before the link arrays because check_link_arrays reads the map widths
  // from it.
  if (auto r = check_counted(save.map_table, "map_table", dungeon::Map::kSize, 255); !r) return r;
  if (auto r = check_link_arrays(save); !r) return r;
  if (auto r = check_counted(save.obj_list, "obj_list", 2, u16_max); !r) return r;
  if (auto r = check_counted(save.text_data, "text_data", 2, u16_max); !r) return r;
  for (std::size_t type = 0; type < 16; ++type) {
    const std::string field = fmt::format("raw_record_arrays[{}]", type);
    const std::size_t size = save_record_size(type);
    // A type with no record size must arrive empty; any byte there is reported as a length
    // mismatch against 0.
    if (size == 0) {
      if (!save.raw_record_arrays[type].empty()) {
        return tl::unexpected(JsonError(LengthMismatch{field, 0, save.raw_record_arrays[type].size()}));
      }
    } else if (auto r = check_counted(save.raw_record_arrays[type], field, size, u16_max); !r) {
      return r;
    }
  }
  // An entry size of 1 makes this a plain byte-count limit of 65535.
  return check_counted(save.map_data, "map_data", 1, u16_max);
}

}  // namespace

std::string JsonError::message() const { return std::visit(SaveJsonErrorText{}, value_); }

// ---- Base64Block and the variant names ----

Base64Block Base64Block::decode(std::string_view text) {
  // A bad string still yields a block; its error is kept and only reported by bytes() or take().
  Base64Block block;
  auto decoded = json::base64_decode(text);
  if (decoded) {
    block.bytes_ = std::move(*decoded);
  } else {
    block.error_ = decoded.error();
  }
  return block;
}

codec::Result<std::span<const std::uint8_t>, JsonError> Base64Block::bytes() const {
  if (error_) return tl::unexpected(JsonError(Base64Failed{*error_}));
  return bytes_.bytes();
}

std::span<const std::uint8_t> Base64Block::known_bytes() const {
  // Writing out a block that never decoded is treated as a program error and thrown, because
  // json_write has no way to return a failure.
  if (error_) throw InternalFault("a Base64 block that failed to decode was written");
  return bytes_.bytes();
}

codec::Result<codec::ByteBuffer, JsonError> Base64Block::take() {
  if (error_) return tl::unexpected(JsonError(Base64Failed{*error_}));
  // Leaves the block's buffer moved-from, so it is meant for a dump that is being consumed.
  return std::move(bytes_);
}

void json_write(json::Writer& w, const Base64Block& block) { w.base64_value(block.known_bytes()); }

bool json_read(json::Reader& r, Base64Block& block) {
  std::string_view text;
  // The read fails only when the value is not a string; a malformed Base64 string still reads
  // successfully here.
  if (!r.read_string_view(text)) return false;
  block = Base64Block::decode(text);
  return true;
}

void json_write(json::Writer& w, const SaveVariant& variant) { w.string_value(variant_name(variant)); }

bool json_read(json::Reader& r, SaveVariant& variant) {
  std::size_t index = 0;
  // The index is taken from kSaveVariantNames, whose order matches the enum's, so the cast gives
  // the matching variant.
  if (!r.read_variant(kSaveVariantNames, index)) return false;
  variant = static_cast<SaveVariant>(index);
  return true;
}

// ---- Champions and gameplay ----

ChampionJson ChampionJson::from_wire(const Champion& champion) {
  ChampionJson out;
  const std::span<const std::uint8_t> record(champion.record);
  // name1 and name2 hold the same bytes that raw also carries in its first 28 bytes.
  out.name1 = Base64Block(record.subspan(kName1Offset, kName1Size));
  out.name2 = Base64Block(record.subspan(kName2Offset, kName2Size));
  // Stats are read at the offsets for the record's own order.
  for (std::size_t i = 0; i < kChampionStats.size(); ++i) out.*kStatMembers[i] = champion.stat(kChampionStats[i]);
  out.raw = Base64Block(record);
  return out;
}

codec::Result<Champion, JsonError> ChampionJson::to_wire(ByteOrder order, std::size_t index) const {
  ZARV_TRY(record, raw.bytes());
  if (record.size() != kChampionSize) {
    // A wrong raw length is reported as the codec's SizeMismatch, wrapped in a JsonError.
    return tl::unexpected(JsonError(SuppressionError(SizeMismatch{kChampionSize, record.size()})));
  }
  ZARV_TRY(first_block, exact_bytes<kName1Size>(name1, "champion.name1"));
  ZARV_TRY(second_block, exact_bytes<kName2Size>(name2, "champion.name2"));
  ZARV_TRY(first, name_bytes(name, first_block, champion_field(index, "name")));
  ZARV_TRY(second, name_bytes(title, second_block, champion_field(index, "title")));

  Champion champion;
  champion.order = order;
  // The record is built in layers: raw first, then the two name blocks (with name and title text
  // applied), then the stats that are written back. A value edited only in raw is therefore
  // overridden by the matching named value, and heroflag always keeps raw's value.
  std::copy(record.begin(), record.end(), champion.record.begin());
  std::copy(first.begin(), first.end(), champion.record.begin() + kName1Offset);
  std::copy(second.begin(), second.end(), champion.record.begin() + kName2Offset);
  for (std::size_t i = 0; i < kChampionStats.size(); ++i) {
    if (kChampionStats[i].written_back) champion.set_stat(kChampionStats[i], this->*kStatMembers[i]);
  }
  return champion;
}

codec::Result<void, JsonError> ChampionJson::settle_text_names(std::size_t index) {
  // With neither text present there is nothing to settle, and the blocks are not even checked.
  if (!name && !title) return {};
  ZARV_TRY(first_block, exact_bytes<kName1Size>(name1, "champion.name1"));
  ZARV_TRY(second_block, exact_bytes<kName2Size>(name2, "champion.name2"));
  ZARV_TRY(first, name_bytes(name, first_block, champion_field(index, "name")));
  ZARV_TRY(second, name_bytes(title, second_block, champion_field(index, "title")));
  // After this the text is folded into the blocks and cleared, so a later to_wire just copies the
  // blocks.
  name1 = Base64Block(first);
  name2 = Base64Block(second);
  name.reset();
  title.reset();
  return {};
}

GameplayJson GameplayJson::from_wire(const GameplaySections& gameplay) {
  GameplayJson out;
  out.savegamebuffer = gameplay.savegamebuffer.values;
  // The arrays are copied into owned blocks, so the JSON does not borrow from the decoded
  // sections.
  out.global_flags = Base64Block(gameplay.global_flags);
  out.global_bytes = Base64Block(gameplay.global_bytes);
  out.global_words.assign(gameplay.global_words.begin(), gameplay.global_words.end());
  out.champions.reserve(gameplay.champions.size());
  for (const Champion& champion : gameplay.champions) out.champions.push_back(ChampionJson::from_wire(champion));
  out.effects = gameplay.effects;
  out.timers.reserve(gameplay.timers.size());
  for (const Timer& timer : gameplay.timers) out.timers.push_back(timer.values);
  return out;
}

// Every fixed-size part is length-checked here. The champion and timer lists are taken at whatever
// length they have, and `order` is given to each champion, timer and the save-game buffer.
codec::Result<GameplaySections, JsonError> GameplayJson::to_wire(ByteOrder order) const {
  GameplaySections out;
  ZARV_TRY(flags, exact_bytes<kGlobalFlags>(global_flags, "global_flags"));
  out.global_flags = flags;
  ZARV_TRY(bytes, exact_bytes<kGlobalBytes>(global_bytes, "global_bytes"));
  out.global_bytes = bytes;
  if (global_words.size() != kGlobalWords) {
    return tl::unexpected(JsonError(LengthMismatch{"global_words", kGlobalWords, global_words.size()}));
  }
  std::copy(global_words.begin(), global_words.end(), out.global_words.begin());

  out.champions.reserve(champions.size());
  for (std::size_t i = 0; i < champions.size(); ++i) {
    ZARV_TRY(wire, champions[i].to_wire(order, i));
    out.champions.push_back(wire);
  }
  out.timers.reserve(timers.size());
  // A timer needs no validation and is paired straight with the order.
  for (const TimerJson& timer : timers) out.timers.push_back(Timer{order, timer});
  out.savegamebuffer = SaveGameBuffer{savegamebuffer, order};
  out.effects = effects;
  return out;
}

// ---- The document ----

codec::Result<SaveDump, JsonError> SaveDump::base(const SaveFile& save, SaveVariant variant) {
  return base(save.sections(), variant);
}

codec::Result<SaveDump, JsonError> SaveDump::base(const SaveSections& save, SaveVariant variant) {
  // The beta's gameplay sections are little-endian whatever was detected.
  const bool beta = save.header.is_beta();
  // The variant argument is recorded as given; it is neither checked against the header nor used
  // to pick the order.
  const ByteOrder order = beta ? ByteOrder::Little : save.byte_order;
  // Decoding happens before any field of the dump is set, so a short or corrupt stream gives no
  // partial document.
  ZARV_TRY(gameplay, GameplaySections::decode_inner(save.bitstream, order, beta));

  SaveDump dump;
  dump.format = std::string(kSaveDumpFormat);
  dump.schema_version = kSaveDumpSchemaVersion;
  dump.variant = variant;
  dump.header.w_timer_flag = save.header.w_timer_flag;
  dump.header.save_name = save_name_of(save.header.save_name_raw);
  dump.header.save_name_raw = Base64Block(save.header.save_name_raw);
  dump.header.unknown_36 = save.header.unknown_36;
  dump.header.unknown_38 = save.header.unknown_38;
  dump.header.unknown_40 = save.header.unknown_40;
  dump.dungeon_state = file_header_json(save.dungeon_state);
  dump.gameplay = GameplayJson::from_wire(gameplay);
  return dump;
}

RawSectionsJson RawSectionsJson::opaque_sections(const SaveSections& save) {
  RawSectionsJson raw;
  raw.obj_link_arrays = Base64Block(save.obj_link_arrays);
  raw.obj_list = Base64Block(save.obj_list);
  raw.raw_record_arrays.reserve(save.raw_record_arrays.size());
  for (const auto& block : save.raw_record_arrays) raw.raw_record_arrays.emplace_back(block);
  raw.map_table = Base64Block(save.map_table);
  raw.text_data = Base64Block(save.text_data);
  raw.map_data = Base64Block(save.map_data);
  raw.flush_byte = save.flush_byte;
  return raw;
}

codec::Result<SaveDump, JsonError> SaveDump::self_contained(const SaveFile& save, SaveVariant variant) {
  // The sections are worked out once and shared by the gameplay decode and the raw copy.
  const SaveSections sections = save.sections();
  auto dump = base(sections, variant);
  if (!dump) return dump;
  dump->raw = RawSectionsJson::opaque_sections(sections);
  dump->raw->bitstream = Base64Block(sections.bitstream);
  return dump;
}

codec::Result<SaveDump, JsonError> SaveDump::gameplay_only(const SaveFile& save, SaveVariant variant) {
  // The result has no raw part, so reconstruct later refuses it with WrongVariant.
  return base(save, variant);
}

codec::ByteBuffer SaveDump::to_pretty_json() const {
  // Base64 grows the sections by a third; the named values add a few
  // kilobytes. One reservation covers the whole text.
  std::size_t estimate = 64 * 1024;
  if (raw) {
    // Each block adds its Base64 length plus 64 bytes. known_bytes throws if any block failed to
    // decode.
    const auto add = [&](const Base64Block& block) {
      estimate += json::base64_encoded_size(block.known_bytes().size()) + 64;
    };
    add(raw->obj_link_arrays);
    add(raw->obj_list);
    for (const auto& block : raw->raw_record_arrays) add(block);
    add(raw->map_table);
    add(raw->text_data);
    add(raw->map_data);
    if (raw->bitstream) add(*raw->bitstream);
  }
  codec::ByteBuffer out;
  out.reserve(estimate);
  json::Writer w(out);
  json::write_value(w, *this);
  return out;
}

// The const dump selects the copying owned_bytes, so this document stays usable afterwards.
codec::Result<codec::ByteBuffer, JsonError> SaveDump::reconstruct_self_contained() const { return reconstruct(*this); }

// Called on an rvalue, the dump binds as non-const, so the section bytes are moved out and the
// dump cannot be reused.
codec::Result<codec::ByteBuffer, JsonError> SaveDump::into_savegame() && { return reconstruct(*this); }

// Dump is SaveDump or const SaveDump: owned_bytes moves or copies to match.
template <class Dump>
codec::Result<codec::ByteBuffer, JsonError> SaveDump::reconstruct(Dump& dump) {
  const auto& header = dump.header;
  const auto& raw = dump.raw;
  // Both the raw sections and the bit stream are needed, because the object state after the
  // gameplay sections is carried only as those bits.
  if (!raw || !raw->bitstream) return tl::unexpected(JsonError(WrongVariant{}));
  // This runs before any section is taken, so a bad name leaves a consumed dump untouched.
  ZARV_TRY(name_raw, exact_bytes<34>(header.save_name_raw, "save_name_raw"));

  SaveFile save;
  for (auto [section, block] :
       {std::pair{&save.map_table, &dump.raw->map_table}, std::pair{&save.obj_link_arrays, &dump.raw->obj_link_arrays},
        std::pair{&save.obj_list, &dump.raw->obj_list}, std::pair{&save.text_data, &dump.raw->text_data}}) {
    ZARV_TRY(bytes, owned_bytes(*block));
    *section = std::move(bytes);
  }
  // The counts must match before the loop below indexes both arrays by the same type.
  if (raw->raw_record_arrays.size() != save.raw_record_arrays.size()) {
    return tl::unexpected(
        JsonError(LengthMismatch{"raw_record_arrays", save.raw_record_arrays.size(), raw->raw_record_arrays.size()}));
  }
  for (std::size_t type = 0; type < save.raw_record_arrays.size(); ++type) {
    ZARV_TRY(bytes, owned_bytes(dump.raw->raw_record_arrays[type]));
    save.raw_record_arrays[type] = std::move(bytes);
  }
  for (auto [section, block] :
       {std::pair{&save.map_data, &dump.raw->map_data}, std::pair{&save.bitstream, &*dump.raw->bitstream}}) {
    ZARV_TRY(bytes, owned_bytes(*block));
    *section = std::move(bytes);
  }

  save.header.w_timer_flag = header.w_timer_flag;
  save.header.save_name_raw = name_raw;
  save.header.unknown_36 = header.unknown_36;
  save.header.unknown_38 = header.unknown_38;
  save.header.unknown_40 = header.unknown_40;
  save.dungeon_state = file_header(dump.dungeon_state);
  save.flush_byte = raw->flush_byte;
  // The byte order comes from the variant named in the document, not from the header words. For
  // example, MacRetail gives Big for every section written.
  save.byte_order = variant_byte_order(dump.variant);

  // The gameplay is converted before check_sections, so a gameplay error is reported first. Both
  // steps use save.byte_order, which check_link_arrays also uses to read the map widths.
  ZARV_TRY(gameplay_sections, dump.gameplay.to_wire(save.byte_order));
  ZARV_TRY_VOID(check_sections(save));

  // The champion and timer lists are written as they stand, whatever the
  // save-game buffer counts; the old stream follows from the new length.
  // Hosts rely on that, so a disagreement is a problem for the edit check
  // to name, not a failure here.
  ZARV_TRY(bytes, save.to_bytes_from_gameplay(gameplay_sections));
  // The explicit move converts the buffer into the Result without copying.
  return std::move(bytes);
}

}  // namespace zarv::saves
