#pragma once
// A ProTracker module played by the tracker-module player (libopenmpt) into
// signed 16-bit stereo samples, as they are produced: the caller gives the
// memory they go to, so a whole song never exists twice.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "codec/result.hpp"
#include "codec/variant_error.hpp"

namespace zarv::music::mod_audio {

// The player's import refused the bytes; `message` is its own text.
struct NotProTracker {
  std::string message;
};
// A loop count of 0 would never end.
struct EndlessLoops {};
// The song plays longer than a rendering may last: `seconds` is the
// player's estimate, or where rendering stopped when the estimate fell
// short (`more_than`); `limit_seconds` is the WAV format's limit at the
// rate (`wav_limit`) or the one the caller chose.
struct SongTooLong {
  double seconds = 0;
  double limit_seconds = 0;
  bool more_than = false;
  bool wav_limit = true;
};
// A render setting out of its range; the text says which and why.
struct BadSetting {
  std::string message;
};

class Error : public codec::VariantError<NotProTracker, EndlessLoops, SongTooLong, BadSetting> {
 public:
  using VariantError::VariantError;
  std::string message() const;
};

// One module in the player: panned the Amiga way (channels 0 and 3 fully
// left, 1 and 2 fully right), on song 0, ending after `loops` passes
// through the song.
class Player {
 public:
  // Fails with EndlessLoops for 0 loops (before looking at the bytes), or
  // NotProTracker with the player's message when it cannot import them or
  // imports them as another kind of module. The bytes are copied by the
  // player and may go away afterwards.
  static codec::Result<Player, Error> open(std::span<const std::uint8_t> protracker, std::uint32_t loops);

  Player(Player&&) noexcept;
  Player& operator=(Player&&) noexcept;
  ~Player();

  // The player's own estimate of the song's length for one pass, in
  // seconds; infinite or NaN when it cannot tell.
  double pass_seconds() const;

  // Scales the mix by `millibel` hundredths of a decibel before the player
  // rounds and clips it to 16 bits; 0, the default, leaves it as it is.
  void set_gain(std::int32_t millibel);

  // Fills `interleaved` with up to interleaved.size() / 2 frames (left,
  // right) at `sample_rate` and returns the number of frames written; 0
  // once the song has ended.
  std::size_t read(std::uint32_t sample_rate, std::span<std::int16_t> interleaved);

 private:
  struct Handle;
  explicit Player(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace zarv::music::mod_audio
