#pragma once
// The savegame as a JSON document. The self-contained form shows the
// header, the dungeon header and the decoded gameplay sections as named
// numbers and carries every other section as Base64, so a savegame can be
// edited as text and rebuilt byte for byte; the summary form leaves the
// Base64 sections out.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/record.hpp"
#include "codec/result.hpp"
#include "codec/variant_error.hpp"
#include "json/base64.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "saves/effects.hpp"
#include "saves/gameplay.hpp"
#include "saves/header.hpp"
#include "saves/record_stream.hpp"
#include "saves/save_file.hpp"
#include "saves/savegamebuffer.hpp"
#include "saves/suppression.hpp"
#include "saves/timer.hpp"

namespace zarv::saves {

inline constexpr std::string_view kSaveDumpFormat = "zarv-save";
inline constexpr std::uint32_t kSaveDumpSchemaVersion = 1;

// ---- Errors ----

struct Base64Failed {
  json::Base64Error error;
};
// A decoded block or a list of the wrong length.
struct LengthMismatch {
  std::string field;
  std::size_t expected = 0;
  std::size_t got = 0;
};
// The document has no `raw` sections (a summary) or no bit stream.
struct WrongVariant {};
// A section whose length is not a whole number of its entries, or longer
// than its count in the dungeon header can say: written as it stands, the
// savegame would no longer read back as the same sections.
struct NotWholeEntries {
  std::string field;
  std::size_t length = 0;
  std::size_t entry_size = 0;
};
struct SectionTooLong {
  std::string field;
  std::size_t length = 0;
  std::size_t limit = 0;
};
// A champion's name or title given as text that the record cannot hold:
// the game shows printable ASCII, and keeps `width` characters before the
// NUL that ends them.
struct BadNameText {
  std::string field;
  std::string text;
  std::size_t width = 0;
};
class JsonError : public codec::VariantError<Base64Failed, LengthMismatch, WrongVariant, SuppressionError,
                                             NotWholeEntries, SectionTooLong, BadNameText> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

// ---- Document values ----

// A byte block carried as Base64 text. Read from a document, the text is
// decoded on the spot and the block keeps the bytes or the decoding failure,
// which the import reports in its turn; built for export, it holds the
// bytes and is written encoded straight into the output.
class Base64Block {
 public:
  Base64Block() = default;
  explicit Base64Block(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  static Base64Block decode(std::string_view text);

  // The bytes, or the failure met decoding the document's text.
  codec::Result<std::span<const std::uint8_t>, JsonError> bytes() const;
  // The bytes of a block that decoded; a failed block is a caller's fault.
  std::span<const std::uint8_t> known_bytes() const;
  // The bytes moved out (the block is left empty), or the failure.
  codec::Result<codec::ByteBuffer, JsonError> take();

 private:
  codec::ByteBuffer bytes_;
  std::optional<json::Base64Error> error_;
};
void json_write(json::Writer& w, const Base64Block& block);
bool json_read(json::Reader& r, Base64Block& block);

// "DosRetail", "MacRetail" or "DosBetaV09".
void json_write(json::Writer& w, const SaveVariant& variant);
bool json_read(json::Reader& r, SaveVariant& variant);

struct HeaderJson {
  std::uint16_t w_timer_flag = 0;
  // The name before the first NUL, when there is a NUL and the name is
  // UTF-8; shown only, never read back.
  std::optional<std::string> save_name;
  Base64Block save_name_raw;
  std::uint16_t unknown_36 = 0;
  std::uint16_t unknown_38 = 0;
  std::uint16_t unknown_40 = 0;
};
ZARV_RECORD(HeaderJson, w_timer_flag, save_name, save_name_raw, unknown_36, unknown_38, unknown_40)
constexpr bool json_omit_absent(const HeaderJson*) { return true; }

// The dungeon file header under the name the document's messages use; its
// fields are dungeon::FileHeader's, copied by name.
struct FileHeaderJson {
  std::uint16_t random_seed = 0;
  std::uint16_t map_data_size = 0;
  std::uint8_t n_maps = 0;
  std::uint8_t padding = 0;
  std::uint16_t text_data_size = 0;
  std::uint16_t start_party_pos = 0;
  std::uint16_t obj_list_size = 0;
  std::array<std::uint16_t, 16> n_records{};
};
ZARV_RECORD(FileHeaderJson, random_seed, map_data_size, n_maps, padding, text_data_size, start_party_pos, obj_list_size,
            n_records)

struct ChampionJson {
  Base64Block name1;           // record bytes 0 to 7
  Base64Block name2;           // record bytes 8 to 27
  std::uint16_t heroflag = 0;  // shown only: the record keeps the value in `raw`
  std::uint16_t cur_hp = 0;
  std::uint16_t max_hp = 0;
  std::uint16_t cur_stamina = 0;
  std::uint16_t max_stamina = 0;
  std::uint16_t cur_mp = 0;
  std::uint16_t max_mp = 0;
  std::uint16_t food = 0;
  std::uint16_t water = 0;
  Base64Block raw;  // the whole 263-byte record
  // The name and title as text, for people who edit the document by hand:
  // never written on export; read, they stand for name1 and name2 (the
  // text, a NUL, zeros), unless they say what those already show.
  std::optional<std::string> name;
  std::optional<std::string> title;

  static ChampionJson from_wire(const Champion& champion);
  // `raw` with the names and the written-back values put in at the offsets
  // of `order`. `index` names the champion in messages.
  codec::Result<Champion, JsonError> to_wire(ByteOrder order, std::size_t index = 0) const;
  // The text names moved into name1 and name2, so that the document reads
  // as the file it makes will read back.
  codec::Result<void, JsonError> settle_text_names(std::size_t index);
};
ZARV_RECORD(ChampionJson, name1, name2, heroflag, cur_hp, max_hp, cur_stamina, max_stamina, cur_mp, max_mp, food, water,
            raw, name, title)
constexpr bool json_omit_absent(const ChampionJson*) { return true; }

struct GameplayJson {
  SgbJson savegamebuffer;
  Base64Block global_flags;
  Base64Block global_bytes;
  std::vector<std::uint16_t> global_words;
  std::vector<ChampionJson> champions;
  EffectsJson effects;
  std::vector<TimerJson> timers;

  static GameplayJson from_wire(const GameplaySections& gameplay);
  codec::Result<GameplaySections, JsonError> to_wire(ByteOrder order) const;
};
ZARV_RECORD(GameplayJson, savegamebuffer, global_flags, global_bytes, global_words, champions, effects, timers)

struct RawSectionsJson {
  Base64Block obj_link_arrays;
  Base64Block obj_list;
  std::vector<Base64Block> raw_record_arrays;  // one per object type
  Base64Block map_table;
  Base64Block text_data;
  Base64Block map_data;
  std::optional<Base64Block> bitstream;      // always written; required by the import
  std::optional<std::string> bitstream_pad;  // never written; ignored
  std::uint8_t flush_byte = 0;

  // Every undecoded section of `save` but the bit stream (left absent).
  static RawSectionsJson opaque_sections(const SaveSections& save);
};
ZARV_RECORD(RawSectionsJson, obj_link_arrays, obj_list, raw_record_arrays, map_table, text_data, map_data, bitstream,
            bitstream_pad, flush_byte)
constexpr bool json_omit_absent(const RawSectionsJson*) { return true; }

struct SaveDump {
  std::string format;
  std::uint32_t schema_version = 0;
  SaveVariant variant = SaveVariant::DosRetail;
  HeaderJson header;
  FileHeaderJson dungeon_state;
  GameplayJson gameplay;
  std::optional<RecordStream> record_stream;  // never written; read, checked and ignored
  std::optional<RawSectionsJson> raw;

  // The header, dungeon header and decoded gameplay sections. Fails only
  // when the gameplay sections do not decode.
  static codec::Result<SaveDump, JsonError> base(const SaveFile& save, SaveVariant variant);
  static codec::Result<SaveDump, JsonError> base(const SaveSections& save, SaveVariant variant);
  // base() plus every other section as Base64: enough to rebuild the file.
  static codec::Result<SaveDump, JsonError> self_contained(const SaveFile& save, SaveVariant variant);
  static codec::Result<SaveDump, JsonError> gameplay_only(const SaveFile& save, SaveVariant variant);

  codec::ByteBuffer to_pretty_json() const;
  // The savegame bytes, in the byte order of `variant`. Checks run in a
  // fixed order and the first failure is the result; nothing is written
  // unless all pass.
  codec::Result<codec::ByteBuffer, JsonError> reconstruct_self_contained() const;
  // The same, moving the sections out of the document instead of copying
  // them: for a document read only to be written as a savegame.
  codec::Result<codec::ByteBuffer, JsonError> into_savegame() &&;

 private:
  template <class Dump>
  static codec::Result<codec::ByteBuffer, JsonError> reconstruct(Dump& dump);
};
ZARV_RECORD(SaveDump, format, schema_version, variant, header, dungeon_state, gameplay, record_stream, raw)
constexpr bool json_omit_absent(const SaveDump*) { return true; }

}  // namespace zarv::saves
