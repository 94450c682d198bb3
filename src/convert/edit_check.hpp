#pragma once
// What an edited document would lose or garble. The conversions back to a
// file write a document through as it stands, and hosts rely on that: a
// header count that its lists contradict, a tile too many, a changed width,
// a value that the file does not keep all give a file that no longer reads
// as the document. These checks name every such problem, one line each, so
// that a host can refuse the edit; they never change what the conversions
// write.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/result.hpp"
#include "convert/convert_error.hpp"
#include "convert/operations.hpp"
#include "convert/same_json.hpp"
#include "dungeon/header.hpp"
#include "dungeon/json/lossless.hpp"
#include "saves/save_dump.hpp"

namespace zarv::convert {

using Problems = std::vector<std::string>;

// A dungeon document and the file `written` from it (what dungeon_from_json
// made of it): the counts that its lists contradict ("map 1: 21 tiles for
// 5 x 4 squares (20)"), then where the file reads back as another document.
// The document is taken over: the check compares it in place.
Problems dungeon_document_problems(dungeon::DungeonDump document, Bytes written);

// A savegame document and the file `written` from it: the dungeon header's
// counts that the sections contradict, champion and timer lists that their
// counts contradict, the impossible values of save_value_problems, then
// where the file reads back as another document. The document is taken
// over, as above.
Problems save_document_problems(saves::SaveDump document, Bytes written);

// Values that no game in progress has: the party on a map the savegame does
// not hold or outside its map, a champion with more hit points than their
// maximum. A document without its sections is checked for hit points only.
Problems save_value_problems(const saves::SaveDump& document);

// A document's text converted back to a file, exactly as dungeon_from_json
// or save_from_json converts it (with their failures), and the problems of
// the edit: the text is read once, and that one document is both written
// and checked.
struct CheckedFile {
  codec::ByteBuffer file;
  Problems problems;
};
codec::Result<CheckedFile, ConvertError> dungeon_from_json_checked(Bytes text);
codec::Result<CheckedFile, ConvertError> save_from_json_checked(Bytes text);

// A document's text converted and checked: a JSON array of the problems,
// one string each ("[]" when there are none). Fails as dungeon_from_json or
// save_from_json fails on the same text.
Output dungeon_json_problems(Bytes text);
Output save_json_problems(Bytes text);

// The map descriptors of a savegame document's map table, read in its
// variant's byte order; none when the document has no sections or the table
// does not read.
std::vector<dungeon::Map> save_maps(const saves::SaveDump& document);

// A champion's name block as text: the bytes before the first NUL, with
// every byte that is not printable ASCII shown as '?'.
std::string name_text(const saves::Base64Block& block);

// Where two documents written in the pretty style first part, as one
// problem line naming the line of `document` and both texts there; none
// when they are equal.
std::optional<std::string> readback_difference(std::string_view document, std::string_view reread);

// The same for two documents not yet written: they are compared value by
// value (same_json) and written out only when they differ, to say where.
template <class Document>
std::optional<std::string> documents_difference(const Document& document, const Document& reread) {
  if (same_json(document, reread)) return std::nullopt;
  return readback_difference(document.to_pretty_json().text(), reread.to_pretty_json().text());
}

}  // namespace zarv::convert
