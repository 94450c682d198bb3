// What converting an HMP song and rendering a module hold at their peak. This binary counts the
// heap by replacing malloc, so it is built apart from the other music tests
// and not in the sanitizer builds.
#include <gtest/gtest.h>

#include "music/hmp/hmp.hpp"
#include "music/mod_render.hpp"
#include "samples/module_samples.hpp"
#include "samples/music_samples.hpp"
#include "support/peak_heap.hpp"

namespace zarv::music {
namespace {

TEST(HmpMemory, ConversionHoldsLittleMoreThanTheFile) {
  // One busy 8 MiB track: a list of its events would take ten bytes for
  // every byte of it.
  for (bool running_status : {true, false}) {
    const std::vector<std::uint8_t> song = samples::hmp_large_song(std::size_t{8} << 20, running_status, 1);
    test::reset_heap_peak();
    const std::size_t before = test::heap_in_use();
    auto smf = Hmp::convert_to_smf(song);
    ASSERT_TRUE(smf) << smf.error().message();
    const std::size_t peak = test::heap_peak() - before;
    EXPECT_LE(song.size() + peak, 3 * (song.size() + smf->size()))
        << "peak " << peak << " bytes for " << song.size() << " in and " << smf->size() << " out";
  }
}

// The player's own working memory (the module, its mixer), measured with
// room to spare; the WAV file comes on top of it.
constexpr std::size_t kPlayerOverhead = 8 << 20;

TEST(RenderMemory, ASongTooLongTakesNothingForItsEstimate) {
  // 88 hours: 56 GB of WAV that the estimate alone once had reserved.
  const std::vector<std::uint8_t> days = samples::module_days_long_protracker();
  test::reset_heap_peak();
  const std::size_t before = test::heap_in_use();
  auto wav = render_mod_wav(days, 1, 44100);
  ASSERT_FALSE(wav);
  EXPECT_LE(test::heap_peak() - before, kPlayerOverhead);
}

TEST(RenderMemory, TheFileGrowsWithTheRendering) {
  const std::vector<std::uint8_t> mod = samples::module_long_protracker(60);
  test::reset_heap_peak();
  const std::size_t before = test::heap_in_use();
  auto wav = render_mod_wav(mod, 1, 44100);
  ASSERT_TRUE(wav) << wav.error().message();
  const std::size_t peak = test::heap_peak() - before;
  EXPECT_LE(peak, wav->size() + wav->size() / 2 + kPlayerOverhead) << "peak " << peak << " for " << wav->size();
}

}  // namespace
}  // namespace zarv::music
