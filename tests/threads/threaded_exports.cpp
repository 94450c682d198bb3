// zarv-threaded-exports [THREADS] [ROUNDS]: calls every export from several
// threads at once, the way a host that converts files in parallel does,
// and compares each result with the one the same call gave on a single
// thread. Built like any host on the public header and the shared library;
// CI runs it under ThreadSanitizer (scripts/test.sh), which reports any
// data race between the calls. Exits 0 when every result matched.
//
// Every export in include/zarv/zarv.h is called here, on the sample files
// and on damaged ones (an error is a result to compare too); the test
// threaded_exports_call_every_export fails when one is missing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "samples/dungeon_samples.hpp"
#include "samples/graphics_samples.hpp"
#include "samples/mac_samples.hpp"
#include "samples/module_samples.hpp"
#include "samples/music_samples.hpp"
#include "samples/ovn_samples.hpp"
#include "samples/save_samples.hpp"
#include "zarv/zarv.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a call returned: the output, or the error text.
struct Result {
  // Set when the export returned no error text.
  bool ok = false;
  // The output bytes, or the error text when ok is false.
  std::string bytes;
  // Equality compares both fields, so a call that fails must give the same error text every time.
  friend bool operator==(const Result&, const Result&) = default;
};

// Copies the output or the error out of the buffer before freeing it, so the Result outlives the
// library's memory.
Result take(ZarvBuffer b) {
  Result r;
  r.ok = b.error == nullptr;
  r.bytes = r.ok ? std::string(reinterpret_cast<const char*>(b.data), b.len) : std::string(b.error);
  zarv_buffer_free(b);
  return r;
}

// One repeatable export call. name is only used to report a mismatch.
struct Call {
  std::string name;
  // Must give the same Result each time it runs, because it runs once for the expected value and
  // again on every thread.
  std::function<Result()> run;
};

using Export = ZarvBuffer (*)(const uint8_t*, size_t);

void add(std::vector<Call>& calls, const std::string& name, Export fn, Bytes input) {
  // The lambda holds its own copy of the input, so all threads read the same bytes and none of
  // them writes to them.
  calls.push_back({name, [fn, input = std::move(input)] { return take(fn(input.data(), input.size())); }});
}

// A keep at or above the size leaves the bytes unchanged.
Bytes cut(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// Builds every call once on the main thread. Inputs that are themselves outputs of exports, such
// as the JSON documents, Tiled maps, MIDI and WAV files, are made here before any worker thread
// starts.
std::vector<Call> every_call() {
  using namespace zarv::samples;
  std::vector<Call> calls;
  // These two calls take no input, so their results are wrapped as successes.
  calls.push_back({"zarv_version", [] { return Result{true, zarv_version()}; }});
  calls.push_back({"zarv_limit", [] { return Result{true, std::to_string(zarv_limit("max_song_seconds"))}; }});

  for (Order order : {Order::Little, Order::Big}) {
    const std::string o = order == Order::Little ? "le" : "be";
    const Bytes dungeon = build_dungeon(showcase_dungeon(order));
    add(calls, "zarv_dungeon_to_json " + o, zarv_dungeon_to_json, dungeon);
    add(calls, "zarv_dungeon_voproject_json " + o, zarv_dungeon_voproject_json, dungeon);
    // Cut copies give error results, which are compared like any other.
    add(calls, "zarv_dungeon_to_json cut " + o, zarv_dungeon_to_json, cut(dungeon, 100));
    ZarvBuffer json = zarv_dungeon_to_json(dungeon.data(), dungeon.size());
    // The dungeon's JSON becomes the input to the calls that read JSON back.
    const Bytes document(json.data, json.data + json.len);
    zarv_buffer_free(json);
    add(calls, "zarv_dungeon_from_json " + o, zarv_dungeon_from_json, document);
    add(calls, "zarv_dungeon_from_json cut " + o, zarv_dungeon_from_json, cut(document, document.size() / 2));
    add(calls, "zarv_dungeon_json_problems " + o, zarv_dungeon_json_problems, document);
    add(calls, "zarv_dungeon_to_tiled_json " + o, zarv_dungeon_to_tiled_json, dungeon);
    add(calls, "zarv_dungeon_tiled_tileset_json " + o, zarv_dungeon_tiled_tileset_json, dungeon);
    add(calls, "zarv_dungeon_tiled_tileset_png " + o, zarv_dungeon_tiled_tileset_png, dungeon);
    add(calls, "zarv_dungeon_tiled_project_json " + o, zarv_dungeon_tiled_project_json, dungeon);
    add(calls, "zarv_dungeon_tiled_object_types_xml " + o, zarv_dungeon_tiled_object_types_xml, dungeon);
    ZarvBuffer tiled = zarv_dungeon_to_tiled_json(dungeon.data(), dungeon.size());
    const Bytes tiled_map(tiled.data, tiled.data + tiled.len);
    zarv_buffer_free(tiled);
    add(calls, "zarv_dungeon_from_tiled_json " + o, zarv_dungeon_from_tiled_json, tiled_map);
    add(calls, "zarv_dungeon_from_tiled_json cut " + o, zarv_dungeon_from_tiled_json, cut(tiled_map, 200));
    add(calls, "zarv_dungeon_tiled_problems " + o, zarv_dungeon_tiled_problems, tiled_map);
  }
  for (SaveKind kind : {SaveKind::DosRetail, SaveKind::MacRetail, SaveKind::DosBeta}) {
    // The kind's integer value keeps each call name unique.
    const std::string k = std::to_string(static_cast<int>(kind));
    const Bytes save = build_save(sample_save(kind));
    add(calls, "zarv_save_to_json " + k, zarv_save_to_json, save);
    add(calls, "zarv_save_info_json " + k, zarv_save_info_json, save);
    add(calls, "zarv_save_to_json cut " + k, zarv_save_to_json, cut(save, save.size() / 2));
    ZarvBuffer json = zarv_save_to_json(save.data(), save.size());
    const Bytes document(json.data, json.data + json.len);
    zarv_buffer_free(json);
    add(calls, "zarv_save_from_json " + k, zarv_save_from_json, document);
    add(calls, "zarv_save_from_json cut " + k, zarv_save_from_json, cut(document, document.size() / 2));
    add(calls, "zarv_save_json_problems " + k, zarv_save_json_problems, document);
  }
  // A larger generated dungeon, so the threads also overlap on a long conversion.
  const Bytes big_dungeon = build_dungeon(random_dungeon(5, Order::Little, 4, 32, 400));
  add(calls, "zarv_dungeon_to_json random", zarv_dungeon_to_json, big_dungeon);
  add(calls, "zarv_dungeon_voproject_json random", zarv_dungeon_voproject_json, big_dungeon);

  for (const GraphicsSample& sample : graphics_samples()) {
    add(calls, "zarv_graphics_header_json " + sample.name, zarv_graphics_header_json, sample.bytes);
    add(calls, "zarv_graphics_list_json " + sample.name, zarv_graphics_list_json, sample.bytes);
    auto images = sample.images;
    // Broken images go through the same decode call, so their errors are compared across threads
    // too.
    images.insert(images.end(), sample.broken.begin(), sample.broken.end());
    for (const SampleImage& image : images) {
      // The lambda copies the archive bytes and the image description, because sample is gone by
      // the time the call runs.
      calls.push_back({"zarv_graphics_decode_png " + sample.name + " " + image.form, [bytes = sample.bytes, image] {
                         return take(
                             zarv_graphics_decode_png(bytes.data(), bytes.size(), image.cls1, image.cls2, image.cls4));
                       }});
    }
    // Each image replaced by its own picture (the archive comes back), by
    // a cut one, and by the first image's (re-encoded, or refused for its
    // size or colours).
    if (sample.images.empty()) continue;
    // The first image's PNG is decoded once and reused as the replacement for every image.
    const Result first =
        take(zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), sample.images.front().cls1,
                                      sample.images.front().cls2, sample.images.front().cls4));
    for (const SampleImage& image : sample.images) {
      const Result own =
          take(zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), image.cls1, image.cls2, image.cls4));
      // Three replacements for each image: its own PNG, the first half of it, and the first
      // image's PNG.
      for (const auto& [label, png] : {std::pair<std::string, std::string>{"own", own.bytes},
                                       {"cut", own.bytes.substr(0, own.bytes.size() / 2)},
                                       {"first", first.bytes}}) {
        calls.push_back({"zarv_graphics_replace_png " + sample.name + " " + image.form + " " + label,
                         [bytes = sample.bytes, image, png = png] {
                           return take(
                               zarv_graphics_replace_png(bytes.data(), bytes.size(), image.cls1, image.cls2, image.cls4,
                                                         reinterpret_cast<const uint8_t*>(png.data()), png.size()));
                         }});
      }
    }
  }

  const Bytes song = hmp_demo_song();
  add(calls, "zarv_music_detect", zarv_music_detect, song);
  add(calls, "zarv_music_detect short", zarv_music_detect, cut(song, 7));
  add(calls, "zarv_music_hmp_to_smf", zarv_music_hmp_to_smf, song);
  // A much larger song, so the conversion runs long enough to overlap across threads.
  add(calls, "zarv_music_hmp_to_smf large", zarv_music_hmp_to_smf, hmp_large_song(1 << 18));
  add(calls, "zarv_music_hmp_to_smf cut", zarv_music_hmp_to_smf, cut(song, song.size() - 1));
  // Back into HMP: a MIDI file of the demo song, as is and cut short.
  const Bytes midi = [&] {
    ZarvBuffer b = zarv_music_hmp_to_smf(song.data(), song.size());
    Bytes out(b.data, b.data + b.len);
    zarv_buffer_free(b);
    return out;
  }();
  for (const auto& [label, bytes] : {std::pair<std::string, Bytes>{"", midi}, {" cut", cut(midi, midi.size() - 5)}}) {
    // A copy to capture: clang 14 captures no structured binding.
    const Bytes file = bytes;
    calls.push_back(
        {"zarv_music_smf_to_hmp" + label, [file] { return take(zarv_music_smf_to_hmp(file.data(), file.size(), 0)); }});
  }
  add(calls, "zarv_music_mod_to_p41a", zarv_music_mod_to_p41a, zarv::samples::module_demo_protracker());
  const Bytes packed = zarv::samples::module_demo_packed();
  add(calls, "zarv_music_render_mod_wav", zarv_music_render_mod_wav, packed);
  add(calls, "zarv_music_render_mod_wav plain", zarv_music_render_mod_wav, zarv::samples::module_demo_protracker());
  add(calls, "zarv_music_render_mod_wav cut", zarv_music_render_mod_wav, cut(packed, 600));
  // With headroom, and refused for a limit shorter than the song.
  for (const double max_seconds : {60.0, 10.0}) {
    calls.push_back(
        {"zarv_music_render_mod_wav_with -6 dB, at most " + std::to_string(max_seconds) + " s", [packed, max_seconds] {
           return take(zarv_music_render_mod_wav_with(packed.data(), packed.size(), -6.0, max_seconds, nullptr));
         }});
  }

  const Bytes fork = resource_fork(demo_fork_resources());
  // The same fork bare and in both wrappers, so each wrapper's reading path is run.
  for (const auto& [wrapper, file] : {std::pair<std::string, Bytes>{"bare", fork},
                                      {"AppleDouble", apple_double(fork)},
                                      {"MacBinary", mac_binary("Sounds", {}, fork)}})
    add(calls, "zarv_resfork_list_json " + wrapper, zarv_resfork_list_json, file);
  add(calls, "zarv_resfork_list_json cut", zarv_resfork_list_json, cut(fork, fork.size() - 1));
  // Each lambda captures the fork and the id by value.
  for (const std::int16_t id : std::initializer_list<std::int16_t>{128, 129, 999}) {
    calls.push_back({"zarv_resfork_extract snd " + std::to_string(id),
                     [fork, id] { return take(zarv_resfork_extract(fork.data(), fork.size(), 0x736E6420, id)); }});
  }
  const Bytes sound = snd_resource(0x56EE8BA3, tone(440, 22255, 20000));
  add(calls, "zarv_music_snd_to_wav", zarv_music_snd_to_wav, sound);
  add(calls, "zarv_music_snd_to_wav cut", zarv_music_snd_to_wav, cut(sound, 100));
  // The sound's WAV output becomes the input to the reverse conversion.
  ZarvBuffer wav = zarv_music_snd_to_wav(sound.data(), sound.size());
  const Bytes wav_file(wav.data, wav.data + wav.len);
  zarv_buffer_free(wav);
  add(calls, "zarv_music_wav_to_snd", zarv_music_wav_to_snd, wav_file);
  add(calls, "zarv_music_wav_to_snd cut", zarv_music_wav_to_snd, cut(wav_file, 30));
  // The same ids are used for both replacing and removing.
  for (const std::int16_t id : std::initializer_list<std::int16_t>{128, 999}) {
    calls.push_back({"zarv_resfork_replace snd " + std::to_string(id), [fork, sound, id] {
                       return take(
                           zarv_resfork_replace(fork.data(), fork.size(), 0x736E6420, id, sound.data(), sound.size()));
                     }});
    calls.push_back({"zarv_resfork_remove snd " + std::to_string(id),
                     [fork, id] { return take(zarv_resfork_remove(fork.data(), fork.size(), 0x736E6420, id)); }});
  }

  // A generated module with a code section and a 64-byte data block.
  const Bytes module = ovn_sample_module(ovn_sample_code(3000), Bytes(64, 0x5A));
  add(calls, "zarv_ovn_info_json", zarv_ovn_info_json, module);
  add(calls, "zarv_ovn_info_json cut", zarv_ovn_info_json, cut(module, 30));
  add(calls, "zarv_ovn_roundtrip_ok", zarv_ovn_roundtrip_ok, module);
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults to 4 threads and 2 rounds; an argument that is not a number reads as 0.
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 4;
  const unsigned rounds = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2;
  const std::vector<Call> calls = every_call();

  std::vector<Result> expected;
  // Expected results come from one thread, before any worker starts, and are read-only afterwards.
  for (const Call& call : calls) expected.push_back(call.run());

  // Each thread runs every call, starting at a different one, so the same
  // export runs on several threads at the same moment.
  std::vector<std::vector<std::string>> mismatches(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (unsigned round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < calls.size(); ++k) {
          // Thread t starts t/threads of the way through the list: with 100 calls and 4 threads,
          // thread 1 starts at call 25 and thread 2 at call 50. Each thread still runs every call
          // once per round.
          const std::size_t i = (k + t * calls.size() / threads) % calls.size();
          if (!(calls[i].run() == expected[i])) mismatches[t].push_back(calls[i].name);
        }
      }
    });
  }
  // All threads are joined before their mismatch lists are read.
  for (std::thread& thread : pool) thread.join();

  std::size_t failed = 0;
  for (unsigned t = 0; t < threads; ++t) {
    for (const std::string& name : mismatches[t]) {
      std::fprintf(stderr, "thread %u: %s differs from its single-threaded result\n", t, name.c_str());
      ++failed;
    }
  }
  // Every mismatch is printed before the exit status is set.
  if (failed != 0) return 1;
  std::printf("%zu calls on %u threads x %u rounds matched their single-threaded results\n", calls.size(), threads,
              rounds);
  return 0;
}
