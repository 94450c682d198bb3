#pragma once
// Helpers shared by the savegame tests: small files built byte by byte, and
// the export and import paths of the document run through its JSON text.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "codec/result.hpp"
#include "codec/variant_error.hpp"
#include "json/record_json.hpp"
#include "saves/save_dump.hpp"
#include "saves/save_file.hpp"

namespace zarv::saves::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes to_vector(const codec::ByteBuffer& b) { return Bytes(b.begin(), b.end()); }

inline void put16(Bytes& b, std::size_t at, std::uint16_t v, ByteOrder order) {
  b[at + (order == ByteOrder::Big ? 1 : 0)] = static_cast<std::uint8_t>(v);
  b[at + (order == ByteOrder::Big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
}

// A DOS retail header (w_timer_flag 1), a zero dungeon header and `tail`
// more bytes: 87 bytes with a tail of 1.
inline Bytes bare_save(std::size_t tail = 1) {
  Bytes b(86 + tail, 0);
  b[0] = 1;
  return b;
}

inline SaveDump export_document(const Bytes& file) {
  const auto identified = identify_save(file);
  if (!identified) throw std::runtime_error("no variant");
  auto save = SaveFile::parse(file, identified->order);
  if (!save) throw std::runtime_error(save.error().message());
  auto dump = SaveDump::self_contained(*save, identified->variant);
  if (!dump) throw std::runtime_error(dump.error().message());
  return std::move(*dump);
}

inline std::string text_of(const SaveDump& dump) { return std::string(dump.to_pretty_json().text()); }

// Why an import through the text failed: the text is not a document, or
// the document does not make a savegame.
class ImportError : public codec::VariantError<json::JsonError, JsonError> {
 public:
  using VariantError::VariantError;
  std::string message() const {
    return std::visit([](const auto& e) { return e.message(); }, value());
  }
};

// Through the text, as a host does it.
inline zarv::codec::Result<Bytes, ImportError> import_text(const std::string& text) {
  auto dump = json::from_json<SaveDump>(text);
  if (!dump) return tl::unexpected(std::move(dump.error()));
  auto bytes = dump->reconstruct_self_contained();
  if (!bytes) return tl::unexpected(std::move(bytes.error()));
  return to_vector(*bytes);
}

}  // namespace zarv::saves::test
