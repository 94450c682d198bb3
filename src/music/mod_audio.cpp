#include "music/mod_audio.hpp"

#include <fmt/format.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "codec/internal_fault.hpp"
#include "codec/result.hpp"

namespace zarv::music::mod_audio {

namespace {

std::string too_long_message(const SongTooLong& e) {
  return fmt::format("song too long: {}{:.1f} s, at most {:.1f} s {}", e.more_than ? "more than " : "", e.seconds,
                     e.limit_seconds, e.wav_limit ? "fit in a WAV file" : "allowed");
}

}  // namespace

std::string Error::message() const {
  if (const auto* e = get_if<NotProTracker>()) return "not a ProTracker module: " + e->message;
  if (const auto* e = get_if<SongTooLong>()) return too_long_message(*e);
  if (const auto* e = get_if<BadSetting>()) return e->message;
  return "max_loops = 0 renders endlessly; use LoopRender for streaming";
}

namespace {

// Strings the player hands out are its own to free.
struct PlayerString {
  const char* text = nullptr;
  ~PlayerString() { openmpt_free_string(text); }
  std::string str() const { return text != nullptr ? text : ""; }
};

constexpr double kFullLeft = -1.0;  // the player's scale for our 0
constexpr double kFullRight = 1.0;  // and for our 0x7FFF

}  // namespace

struct Player::Handle {
  openmpt_module_ext* ext = nullptr;
  openmpt_module* module = nullptr;
  ~Handle() {
    if (ext != nullptr) openmpt_module_ext_destroy(ext);
  }
};

Player::Player(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
Player::Player(Player&&) noexcept = default;
Player& Player::operator=(Player&&) noexcept = default;
Player::~Player() = default;

codec::Result<Player, Error> Player::open(std::span<const std::uint8_t> protracker, std::uint32_t loops) {
  if (loops == 0) return tl::unexpected(Error(EndlessLoops{}));

  // The library logs nothing: the player's log goes nowhere, and its error
  // is stored for the message instead of printed. Its dither is off: it
  // draws from a random source, so the same module would render to
  // different bytes on every call.
  static constexpr openmpt_module_initial_ctl kSettings[] = {{"dither", "0"}, {nullptr, nullptr}};
  auto handle = std::make_unique<Handle>();
  int error = 0;
  PlayerString error_message;
  handle->ext =
      openmpt_module_ext_create_from_memory(protracker.data(), protracker.size(), openmpt_log_func_silent, nullptr,
                                            openmpt_error_func_store, nullptr, &error, &error_message.text, kSettings);
  if (handle->ext == nullptr) {
    std::string why = error_message.str();
    return tl::unexpected(Error(NotProTracker{why.empty() ? "the player could not import it" : why}));
  }
  handle->module = openmpt_module_ext_get_module(handle->ext);

  // The player tells formats apart by itself; a file that merely carries
  // "M.K." at 1080 may still read as something else.
  PlayerString type{openmpt_module_get_metadata(handle->module, "type")};
  if (type.str() != "mod")
    return tl::unexpected(Error(NotProTracker{"the player reads it as a module of type '" + type.str() + "'"}));

  openmpt_module_select_subsong(handle->module, 0);
  // The player counts repeats after the first pass.
  const auto repeats = static_cast<std::int32_t>(
      std::min<std::uint32_t>(loops - 1, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
  openmpt_module_set_repeat_count(handle->module, repeats);
  // Choosing the song resets the channels, so the panning comes after it.
  openmpt_module_ext_interface_interactive2 interactive{};
  if (openmpt_module_ext_get_interface(handle->ext, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE2, &interactive,
                                       sizeof(interactive)) == 0 ||
      interactive.set_channel_panning == nullptr)
    throw InternalFault("the tracker-module player offers no channel panning");
  const std::int32_t channels = openmpt_module_get_num_channels(handle->module);
  for (std::int32_t c = 0; c < channels; ++c) {
    const bool left = c % 4 == 0 || c % 4 == 3;
    interactive.set_channel_panning(handle->ext, c, left ? kFullLeft : kFullRight);
  }

  return Player(std::move(handle));
}

double Player::pass_seconds() const { return openmpt_module_get_duration_seconds(handle_->module); }

void Player::set_gain(std::int32_t millibel) {
  if (openmpt_module_set_render_param(handle_->module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, millibel) == 0)
    throw InternalFault("the tracker-module player refused a gain setting");
}

std::size_t Player::read(std::uint32_t sample_rate, std::span<std::int16_t> interleaved) {
  const auto rate = static_cast<std::int32_t>(
      std::min<std::uint32_t>(sample_rate, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
  return openmpt_module_read_interleaved_stereo(handle_->module, rate, interleaved.size() / 2, interleaved.data());
}

}  // namespace zarv::music::mod_audio
