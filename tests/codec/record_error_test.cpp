/*
 * Checks the text RecordError::message produces: the bare root cause for errors without frames,
 * and a framed backtrace once in_field or with_frame adds context. The expected text is assembled
 * from kTop, bottom() and the B and U markers, so any change to the renderer's banners or spacing
 * shows up as a mismatch. Frames are numbered from the innermost outward, and frame 0 is printed
 * on the lines right after the root cause.
 */
#include "codec/record_error.hpp"

#include <gtest/gtest.h>

namespace zarv::codec {
namespace {

// The banners and bold markers spelled out independently of the renderer.
const std::string kTop =
    "\n \xE2\x95\xBA"
    "\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81"
    "\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81"
    "\xE2\x94\x81\xE2\x94\x81"
    "\xE2\x94\x85 Backtrace \xE2\x94\x85"
    "\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81"
    "\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81\xE2\x94\x81"
    "\xE2\x94\x81\xE2\x94\x81"
    "\xE2\x95\xB8\n\n";

// The closing banner: the same first and last pieces as kTop, with 53 repeats of the middle piece
// and no title.
std::string bottom() {
  std::string s = "\n \xE2\x95\xBA";
  for (int i = 0; i < 53; ++i) s += "\xE2\x94\x81";
  return s + "\xE2\x95\xB8\n\n";
}

// Frame 0 and the error share an outer span, so the text opens with B twice and closes frame 0
// with U twice.
const std::string B = "\x1b[1m";
const std::string U = "\x1b[22m";

TEST(RecordErrorText, RootCausesWithoutFrames) {
  struct Case {
    RecordError error;
    std::string text;
  };
  // Offsets print in lowercase hex with 0x; no_variants with alternatives adds a colon and lists
  // each as an indented name and message on its own line.
  const Case cases[] = {
      {RecordError::end_of_input(), "failed to fill whole buffer"},
      {RecordError::assertion("bad section size", 0x2a), "bad section size at 0x2a"},
      {RecordError::bad_magic(0, "4660"), "bad magic at 0x0: 4660"},
      {RecordError::no_variants(0x10), "no variants matched at 0x10"},
      {RecordError::no_variants(
           0x10, {{"Short", RecordError::end_of_input()}, {"Long", RecordError::assertion("too long", 0x12)}}),
       "no variants matched at 0x10:\n  Short: failed to fill whole buffer\n  Long: too long at 0x12"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(RecordErrorText, OneFrameWithLocation) {
  // The frame line is indented eleven spaces, the width of " 0: Error: ", and the location follows
  // on its own line after five spaces and "at".
  auto e = RecordError::end_of_input().in_field("dir_flags", "Creature", SourceLocation{"src/dungeon/x.hpp", 12});
  EXPECT_EQ(e.message(), kTop + " 0: " + B + B + "Error: failed to fill whole buffer" + U + "\n" + "    " + "       " +
                             B + "While parsing field 'dir_flags' in Creature" + U + U + "\n" +
                             "     at src/dungeon/x.hpp:12\n" + bottom());
}

TEST(RecordErrorText, FramesAreNumberedFromTheInnermost) {
  // Each call wraps outward, so the first in_field becomes frame 0 and with_frame, called last,
  // becomes frame 2, which has no location and so no "at" line.
  auto e = RecordError::end_of_input()
               .in_field("cls1", "GraphicFileEntry", SourceLocation{"src/graphics/ent1.hpp", 30})
               .in_field("entries", "Ent1Raw", SourceLocation{"src/graphics/ent1.hpp", 40})
               .with_frame("reading the index");
  EXPECT_EQ(e.message(),
            kTop + " 0: " + B + B + "Error: failed to fill whole buffer" + U + "\n" + "           " + B +
                "While parsing field 'cls1' in GraphicFileEntry" + U + U + "\n" + "     at src/graphics/ent1.hpp:30\n" +
                " 1: " + B + "While parsing field 'entries' in Ent1Raw" + U + "\n" +
                "     at src/graphics/ent1.hpp:40\n" + " 2: " + B + "reading the index" + U + "\n" + bottom());
}

TEST(RecordErrorText, ListedAlternativesUseTheDottedPad) {
  // When the root cause runs over several lines, the frame line starts with four spaces and three
  // dots instead of the eleven-space pad.
  auto e = RecordError::no_variants(4, {{"A", RecordError::end_of_input()}}).with_frame("While parsing field 'x' in R");
  EXPECT_EQ(e.message(), kTop + " 0: " + B + B +
                             "Error: no variants matched at 0x4:\n  A: failed to fill whole buffer" + U + "\n" +
                             "    ..." + B + "While parsing field 'x' in R" + U + U + "\n" + bottom());
}

}  // namespace
}  // namespace zarv::codec
