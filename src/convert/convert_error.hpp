#pragma once
// The one error type that reaches the host. A variant that wraps a
// subsystem error renders exactly that error's message; the others carry
// fixed texts of their own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "codec/variant_error.hpp"
#include "dungeon/error.hpp"
#include "dungeon/json/lossless.hpp"
#include "dungeon/json/voproject.hpp"
#include "dungeon/tiled/tiled.hpp"
#include "graphics/error.hpp"
#include "graphics/image/image_error.hpp"
#include "graphics/replace_error.hpp"
#include "json/error.hpp"
#include "mac/write_error.hpp"
#include "music/error.hpp"
#include "ovn/error.hpp"
#include "saves/error.hpp"
#include "saves/save_dump.hpp"

namespace zarv::convert {

// An image that does not compose or decode.
struct ImageDecode {
  graphics::ImageError error;
  std::string message() const { return "graphics image decode failed: " + error.message(); }
};
// The three "nothing there" failures below keep their fixed message at the
// C boundary, where hosts may compare it; detail() says what is missing and
// what there is instead, for the command.
inline constexpr const char* kNoImageRecord = "no image record for the requested (cls1, cls2, cls4) tuple";

// No image record of these class numbers: the archive does not list it.
struct ImageNotFound {
  std::uint8_t cls1 = 0, cls2 = 0, cls4 = 0;
  std::string message() const { return kNoImageRecord; }
  std::string detail() const;
};
// An image record the archive lists (as the image list shows it) whose
// image cannot be made: `why` says what is missing.
struct ImageRecordDamaged {
  std::uint8_t cls1 = 0, cls2 = 0, cls4 = 0;
  std::string why;
  std::string message() const { return kNoImageRecord; }
  std::string detail() const;
};
struct UnrecognizedDungeon {
  std::string message() const { return "unrecognized dungeon.dat: no byte order produced a plausible header"; }
};
struct UnrecognizedSave {
  std::string message() const { return "unrecognized savegame: no byte order or variant predicate matched"; }
};
// No resource of this type and id; the fork's types (each once, in map
// order) say what the fork holds instead.
struct ResourceNotFound {
  std::array<std::uint8_t, 4> type_code{};
  std::int16_t id = 0;
  std::vector<std::array<std::uint8_t, 4>> types_present;
  std::vector<std::int16_t> ids_of_type;  // the ids the fork has for `type_code`
  std::string message() const { return "resource not found for the requested (type, id)"; }
  std::string detail() const;
};

// A list of resources that outgrew its bound (see resfork_list_json) after
// `listed` of `total` resources.
struct ResourceListTooLarge {
  std::size_t limit = 0;
  std::size_t input = 0;
  std::size_t listed = 0;
  std::size_t total = 0;
  std::string message() const;
};

// A document to read back that is not UTF-8 text, refused before it is
// parsed.
inline constexpr const char* kNotUtf8Message = "input is not valid UTF-8 JSON";
struct NotUtf8Json {
  std::string message() const { return kNotUtf8Message; }
};
// An internal fault (a broken invariant, memory exhausted) caught by the
// guard (convert/guard.hpp): the one message every host shows for it.
inline constexpr const char* kPanicMessage = "panic: internal error while processing input";
struct Panic {
  std::string message() const { return kPanicMessage; }
};

class ConvertError
    : public codec::VariantError<saves::Error, saves::JsonError, dungeon::Error, dungeon::JsonError,
                                 dungeon::VoprojectDumpError, json::JsonError, graphics::Error, music::Error,
                                 ovn::Error, ImageDecode, ImageNotFound, ImageRecordDamaged, UnrecognizedDungeon,
                                 UnrecognizedSave, ResourceNotFound, ResourceListTooLarge, graphics::ReplaceError,
                                 dungeon::tiled::ImportError, NotUtf8Json, Panic, mac::WriteError> {
 public:
  // Each payload type names its variant: saves::Error is `Save`,
  // saves::JsonError `SaveJson`, dungeon::Error is `DungeonFile`,
  // dungeon::JsonError `LosslessJson`, dungeon::VoprojectDumpError
  // `Voproject`, json::JsonError `Json`,
  // graphics::Error `Graphics`, graphics::ReplaceError `GraphicsReplace`,
  // dungeon::tiled::ImportError `TiledMap` (every problem of a map),
  // and so on.
  using VariantError::VariantError;
  // The message the C interface returns.
  std::string message() const;
  // The same, with what is missing and what there is instead where the
  // message is a fixed text (the command shows this one).
  std::string detail() const;
};

}  // namespace zarv::convert
