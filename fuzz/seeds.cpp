// zarv-fuzz-seeds OUTDIR: writes a seed corpus for every fuzz target into
// OUTDIR/TARGET/, each input in the target's own input form, made from the
// sample generator: dungeon files for the dungeon exports and the JSON
// documents they export for the way back, archives with the three class
// bytes of a real image appended for the image export, option byte and
// payload for the payload decoders, and so on. The corpora in fuzz/corpus/
// were written by it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "graphics/archive.hpp"
#include "graphics/image/decoders/decoders.hpp"
#include "ovn/code.hpp"
#include "samples/dungeon_samples.hpp"
#include "samples/graphics_encoders.hpp"
#include "samples/graphics_samples.hpp"
#include "samples/mac_samples.hpp"
#include "samples/module_samples.hpp"
#include "samples/music_samples.hpp"
#include "samples/ovn_samples.hpp"
#include "zarv/zarv.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zarv::samples::Order;

class Corpus {
 public:
  explicit Corpus(fs::path root) : root_(std::move(root)) {}

  void add(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = root_ / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "zarv-fuzz-seeds: cannot write " << (dir / name) << '\n';
      ok_ = false;
    }
  }
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  fs::path root_;
  bool ok_ = true;
};

// Seeds are meant to reach the deep code: each one that should convert is
// checked to convert, so a change to a format or an export that leaves a
// seed failing early is noticed here rather than as lost coverage.
template <class Export>
void expect_success(Corpus& corpus, const std::string& what, Export fn, const Bytes& input) {
  ZarvBuffer b = fn(input.data(), input.size());
  if (b.error != nullptr) {
    std::cerr << "zarv-fuzz-seeds: " << what << " does not convert: " << b.error << '\n';
    corpus.fail();
  }
  zarv_buffer_free(b);
}

// The output of an export, or nothing when it fails.
template <class Export>
std::optional<Bytes> exported(Export fn, const Bytes& input) {
  ZarvBuffer b = fn(input.data(), input.size());
  std::optional<Bytes> out;
  if (b.error == nullptr) out = Bytes(b.data, b.data + b.len);
  zarv_buffer_free(b);
  return out;
}

Bytes cut_in_half(const Bytes& bytes) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

void dungeon_seeds(Corpus& corpus) {
  using namespace zarv::samples;
  const std::pair<const char*, SampleDungeon> dungeons[] = {
      {"showcase-le", showcase_dungeon(Order::Little)},
      {"showcase-be", showcase_dungeon(Order::Big)},
      {"random-le", random_dungeon(7, Order::Little, 2, 8, 24)},
      {"random-be", random_dungeon(11, Order::Big, 3, 6, 16)},
  };
  for (const auto& [name, dungeon] : dungeons) {
    const Bytes file = build_dungeon(dungeon);
    expect_success(corpus, name, zarv_dungeon_voproject_json, file);
    corpus.add("dungeon_to_json_fuzz", std::string(name) + ".dat", file);
    corpus.add("dungeon_voproject_json_fuzz", std::string(name) + ".dat", file);
    corpus.add("dungeon_to_tiled_json_fuzz", std::string(name) + ".dat", file);
    if (const auto map = exported(zarv_dungeon_to_tiled_json, file)) {
      expect_success(corpus, std::string(name) + ".tmj", zarv_dungeon_from_tiled_json, *map);
      corpus.add("dungeon_from_tiled_json_fuzz", std::string(name) + ".tmj", *map);
    } else {
      std::cerr << "zarv-fuzz-seeds: " << name << " does not convert to a Tiled map\n";
      corpus.fail();
    }
    const auto json = exported(zarv_dungeon_to_json, file);
    if (!json) {
      std::cerr << "zarv-fuzz-seeds: " << name << " does not convert to JSON\n";
      corpus.fail();
      continue;
    }
    expect_success(corpus, std::string(name) + ".json", zarv_dungeon_from_json, *json);
    corpus.add("dungeon_from_json_fuzz", std::string(name) + ".json", *json);
  }
}

// Replacing images: each sample archive's PNGs as the reader's seeds, and
// for the export the archive with an image's own PNG (given back unchanged)
// and with the PNG of another image it accepts (re-encoded).
void graphics_replace_seeds(Corpus& corpus, const zarv::samples::GraphicsSample& sample) {
  auto png_of = [&](const zarv::samples::SampleImage& image) {
    ZarvBuffer b =
        zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), image.cls1, image.cls2, image.cls4);
    Bytes png(b.data, b.data + b.len);
    zarv_buffer_free(b);
    return png;
  };
  auto accepted = [&](const zarv::samples::SampleImage& image, const Bytes& png) {
    ZarvBuffer b = zarv_graphics_replace_png(sample.bytes.data(), sample.bytes.size(), image.cls1, image.cls2,
                                             image.cls4, png.data(), png.size());
    const bool ok = b.error == nullptr;
    zarv_buffer_free(b);
    return ok;
  };
  auto replace_input = [&](const zarv::samples::SampleImage& image, const Bytes& png) {
    const auto n = static_cast<std::uint32_t>(sample.bytes.size());
    Bytes input;
    input.reserve(7 + sample.bytes.size() + png.size());
    for (const std::uint8_t b :
         {image.cls1, image.cls2, image.cls4, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}) {
      input.push_back(b);
    }
    input.insert(input.end(), sample.bytes.begin(), sample.bytes.end());
    input.insert(input.end(), png.begin(), png.end());
    return input;
  };
  for (const auto& image : sample.images) {
    const std::string key = sample.name + "-" + std::to_string(image.cls1) + "-" + std::to_string(image.cls2) + "-" +
                            std::to_string(image.cls4);
    const Bytes png = png_of(image);
    corpus.add("graphics_png_read_fuzz", key + ".png", png);
    if (!accepted(image, png)) {
      std::cerr << "zarv-fuzz-seeds: " << key << ": its own PNG is refused\n";
      corpus.fail();
    }
    corpus.add("graphics_replace_png_fuzz", key + "-own", replace_input(image, png));
    // Repainted: every other pixel of a band across the middle in colour
    // 1 or 2, which every palette has, so each form is re-encoded.
    auto archive = zarv::graphics::Archive::parse(sample.bytes);
    auto decoded = archive->decode_image(image.cls1, image.cls2, image.cls4);
    zarv::graphics::Image picture = (*decoded)->image;
    for (std::size_t i = picture.pixels.size() / 3; i < picture.pixels.size() / 2; i += 2) {
      picture.pixels[i] = picture.pixels[i] == 1 ? 2 : 1;
    }
    const auto repainted_png = picture.to_png((*decoded)->palette);
    const Bytes repainted(repainted_png.begin(), repainted_png.end());
    if (!accepted(image, repainted)) {
      std::cerr << "zarv-fuzz-seeds: " << key << ": a repaint is refused\n";
      corpus.fail();
    }
    corpus.add("graphics_replace_png_fuzz", key + "-repainted", replace_input(image, repainted));
  }
}

void graphics_seeds(Corpus& corpus) {
  using namespace zarv::samples;
  const std::vector<GraphicsSample> samples = graphics_samples();
  // The header's refusals: an archive cut before its four header bytes, and
  // one whose signature word lacks its marker bits.
  const Bytes& first = samples.front().bytes;
  Bytes no_signature = first;
  no_signature[0] &= 0x7F;
  no_signature[1] &= 0x7F;
  corpus.add("graphics_header_json_fuzz", "cut-header", Bytes(first.begin(), first.begin() + 3));
  corpus.add("graphics_header_json_fuzz", "no-signature", no_signature);
  for (const GraphicsSample& sample : samples) {
    corpus.add("graphics_header_json_fuzz", sample.name, sample.bytes);
    expect_success(corpus, sample.name, zarv_graphics_list_json, sample.bytes);
    corpus.add("graphics_list_json_fuzz", sample.name, sample.bytes);
    if (sample.broken.empty() && sample.name.find("-le") != std::string::npos) graphics_replace_seeds(corpus, sample);
    // One image of each stored form, and every damaged one: the archive
    // with the image's class numbers appended.
    std::set<std::string> forms;
    auto add_image = [&](const SampleImage& image, const std::string& tag) {
      ZarvBuffer png =
          zarv_graphics_decode_png(sample.bytes.data(), sample.bytes.size(), image.cls1, image.cls2, image.cls4);
      if ((png.error == nullptr) != (tag == "image")) {
        std::cerr << "zarv-fuzz-seeds: " << sample.name << " " << image.form << ": "
                  << (png.error != nullptr ? png.error : "a damaged image decodes") << '\n';
        corpus.fail();
      }
      zarv_buffer_free(png);
      Bytes input = sample.bytes;
      input.insert(input.end(), {image.cls1, image.cls2, image.cls4});
      corpus.add("graphics_decode_png_fuzz",
                 sample.name + "-" + tag + "-" + std::to_string(image.cls1) + "-" + std::to_string(image.cls2) + "-" +
                     std::to_string(image.cls4),
                 input);
    };
    for (const SampleImage& image : sample.images) {
      if (forms.insert(image.form).second) add_image(image, "image");
    }
    for (const SampleImage& image : sample.broken) add_image(image, "broken");
  }

  // The payload decoders: an option byte (bit 0 big-endian, bit 1 8-bit
  // images, bit 2 trailing palette, bit 3 format 5, bit 4 drawn over
  // itself), then a payload of each form with the options of its form.
  constexpr unsigned kBig = 0x01, kEightBit = 0x02, kTrailing = 0x04, kFormat5 = 0x08, kOverlay = 0x10;
  const Picture four = large_picture(40, 24, false);
  const Picture eight = large_picture(40, 24, true);
  const LocalPalette palette = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  struct Form {
    std::string name;
    unsigned options;
    Bytes payload;
  };
  std::vector<Form> forms;
  for (Order order : {Order::Little, Order::Big}) {
    const std::string o = order == Order::Little ? "le" : "be";
    const unsigned big = order == Order::Big ? kBig : 0;
    forms.push_back({"c4towns-" + o, big, encode_c4towns(four, order)});
    forms.push_back({"fm-towns-u4-" + o, big, encode_fm_towns_u4(four, order)});
    forms.push_back({"4bit-body-" + o, big | kFormat5, encode_4bit_body(four, order, nullptr, std::nullopt)});
    forms.push_back(
        {"4bit-body-palette-" + o, big | kFormat5 | kTrailing, encode_4bit_body(four, order, nullptr, palette)});
    forms.push_back({"bits4-" + o, big | kFormat5 | kTrailing, encode_bits4(four, order, palette)});
    forms.push_back({"bits8-" + o, big | kFormat5 | kEightBit, encode_bits8(eight, order)});
    forms.push_back({"lz77-mode2-" + o, big | kFormat5 | kEightBit, encode_lz77(eight, order, 2)});
    forms.push_back({"lz77-mode3-" + o, big | kFormat5 | kEightBit, encode_lz77(eight, order, 3)});
  }
  for (const Form& form : forms) {
    using zarv::codec::ByteOrder;
    const auto byte_order = (form.options & kBig) != 0 ? ByteOrder::Big : ByteOrder::Little;
    const bool trailing = (form.options & kTrailing) != 0;
    auto image =
        (form.options & kFormat5) != 0
            ? zarv::graphics::parse_format5(form.payload, byte_order, (form.options & kEightBit) != 0, trailing)
            : zarv::graphics::parse_format4(form.payload, byte_order);
    if (!image || image->width != four.width || image->height != four.height) {
      std::cerr << "zarv-fuzz-seeds: the " << form.name << " payload does not decode with its options\n";
      corpus.fail();
      continue;
    }
    Bytes input = {static_cast<std::uint8_t>(form.options)};
    input.insert(input.end(), form.payload.begin(), form.payload.end());
    corpus.add("graphics_payload_fuzz", form.name, input);
    // The 4-bit body forms drawn over the image they decode to.
    if ((form.options & (kFormat5 | kEightBit)) == kFormat5 &&
        zarv::graphics::decode_4bit_body(form.payload, image->width, image->height, trailing, &*image)) {
      input[0] = static_cast<std::uint8_t>(form.options | kOverlay);
      corpus.add("graphics_payload_fuzz", form.name + "-overlay", input);
    }
  }
}

void music_seeds(Corpus& corpus) {
  using namespace zarv::samples;
  const Bytes demo = hmp_demo_song();
  const std::pair<std::string, Bytes> songs[] = {
      {"demo.hmp", demo},
      {"running-status.hmp", hmp_large_song(3000, true, 3)},
      {"explicit-status.hmp", hmp_large_song(3000, false, 2)},
  };
  for (const auto& [name, song] : songs) {
    expect_success(corpus, name, zarv_music_hmp_to_smf, song);
    corpus.add("music_hmp_to_smf_fuzz", name, song);
  }
  // Refusals: a song cut short, and one whose header claims the 65,536
  // tracks a MIDI file cannot count (its chunks missing).
  corpus.add("music_hmp_to_smf_fuzz", "cut.hmp", Bytes(demo.begin(), demo.end() - 10));
  Bytes claims = demo;
  claims[0x30] = 0x00, claims[0x31] = 0x00, claims[0x32] = 0x01, claims[0x33] = 0x00;
  corpus.add("music_hmp_to_smf_fuzz", "claims-65536-tracks.hmp", claims);

  // The writers: HMP songs and MIDI files; packed and plain modules.
  for (const auto& [name, song] : songs) corpus.add("music_smf_to_hmp_fuzz", name, song);
  if (auto smf = exported(zarv_music_hmp_to_smf, demo)) corpus.add("music_smf_to_hmp_fuzz", "demo.mid", *smf);
  corpus.add("music_mod_to_p41a_fuzz", "demo.p41a", module_demo_packed());
  corpus.add("music_mod_to_p41a_fuzz", "demo.mod", module_demo_protracker());

  corpus.add("music_detect_fuzz", "demo.hmp", demo);
  if (auto smf = exported(zarv_music_hmp_to_smf, demo)) corpus.add("music_detect_fuzz", "demo.mid", *smf);
  Bytes packed = {'P', '4', '1', 'A'};
  packed.resize(64, 0);
  corpus.add("music_detect_fuzz", "packed.p41a", packed);
  Bytes mod(1084, 0);
  mod[1080] = 'M', mod[1081] = '.', mod[1082] = 'K', mod[1083] = '.';
  corpus.add("music_detect_fuzz", "plain.mod", mod);
  corpus.add("music_detect_fuzz", "short", Bytes(demo.begin(), demo.begin() + 7));
  corpus.add("music_detect_fuzz", "unknown", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
}

// Selector bytes of the extract target: the type, first character first, and
// the id, big-endian.
Bytes with_selector(const char (&type)[5], std::int16_t id, const Bytes& file) {
  Bytes out(type, type + 4);
  out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(id) >> 8));
  out.push_back(static_cast<std::uint8_t>(id));
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

void resfork_seeds(Corpus& corpus) {
  using namespace zarv::samples;
  const Bytes fork =
      resource_fork({{type_code("snd "), 128, "Beep", snd_resource(0x56EE8BA3, tone(880, 22255, 64))},
                     {type_code("snd "), 129, std::nullopt, snd_resource(0x2B7745D1, {0x80, 0x90, 0x70})},
                     {type_code("TEXT"), 128, "Read Me", {'h', 'i', '\r'}}});
  const std::pair<const char*, Bytes> forks[] = {
      {"bare.rsrc", fork}, {"apple-double.adf", apple_double(fork)}, {"mac-binary.bin", mac_binary("F", {'d'}, fork)}};
  for (const auto& [name, file] : forks) {
    expect_success(corpus, name, zarv_resfork_list_json, file);
    corpus.add("resfork_list_json_fuzz", name, file);
    corpus.add("resfork_extract_fuzz", name, with_selector("snd ", 128, file));
  }
  corpus.add("resfork_list_json_fuzz", "empty.rsrc", resource_fork({}));
  corpus.add("resfork_list_json_fuzz", "cut.adf", cut_in_half(apple_double(fork)));
  // The two bounds on what a small fork may list.
  corpus.add("resfork_list_json_fuzz", "shared-name.rsrc", shared_name_fork(200));
  corpus.add("resfork_list_json_fuzz", "shared-list.rsrc", shared_reference_list_fork(16, 16));
  corpus.add("resfork_extract_fuzz", "text.rsrc", with_selector("TEXT", 128, fork));
  corpus.add("resfork_extract_fuzz", "missing.rsrc", with_selector("snd ", -1, fork));
  // The replace target: selector, payload length and payload, then the file.
  const auto with_payload = [](const char(&type)[5], std::int16_t id, const Bytes& payload, const Bytes& file) {
    Bytes out = with_selector(type, id, {});
    out.push_back(static_cast<std::uint8_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), file.begin(), file.end());
    return out;
  };
  for (const auto& [name, file] : forks) {
    corpus.add("resfork_replace_fuzz", std::string("replace-") + name,
               with_payload("snd ", 129, {1, 2, 3, 4, 5}, file));
    corpus.add("resfork_replace_fuzz", std::string("add-") + name, with_payload("PICT", 7, {9}, file));
  }
  corpus.add("resfork_replace_fuzz", "add-to-empty.rsrc", with_payload("snd ", 1, {}, resource_fork({})));

  const Bytes beep = snd_resource(0x56EE8BA3, tone(880, 22255, 64));
  expect_success(corpus, "beep.snd", zarv_music_snd_to_wav, beep);
  corpus.add("music_snd_to_wav_fuzz", "beep.snd", beep);
  corpus.add("music_snd_to_wav_fuzz", "odd-fastest-rate.snd", snd_resource(0xFFFFFFFF, {1, 2, 3}));
  corpus.add("music_snd_to_wav_fuzz", "cut.snd", cut_in_half(beep));
  // The sound writer's target reads sounds and WAV files alike.
  corpus.add("music_wav_to_snd_fuzz", "beep.snd", beep);
  corpus.add("music_wav_to_snd_fuzz", "odd-fastest-rate.snd", snd_resource(0xFFFFFFFF, {1, 2, 3}));
  ZarvBuffer wav = zarv_music_snd_to_wav(beep.data(), beep.size());
  if (wav.error == nullptr) corpus.add("music_wav_to_snd_fuzz", "beep.wav", Bytes(wav.data, wav.data + wav.len));
  zarv_buffer_free(wav);
}

void ovn_seeds(Corpus& corpus) {
  using namespace zarv::samples;
  const Bytes code = ovn_sample_code(2000);
  const Bytes guarded(64, 0x5A);
  Bytes module = ovn_sample_module(code, guarded);
  Bytes broken = module;
  broken[broken.size() - 1] ^= 0x01;
  expect_success(corpus, "valid.ovn", zarv_ovn_info_json, module);
  expect_success(corpus, "other-checksum.ovn", zarv_ovn_info_json, broken);
  for (const char* target : {"ovn_info_json_fuzz", "ovn_roundtrip_ok_fuzz"}) {
    corpus.add(target, "valid.ovn", module);
    corpus.add(target, "other-checksum.ovn", broken);
    corpus.add(target, "cut.ovn", Bytes(module.begin(), module.begin() + 30));
  }

  // The decompressor target takes the word count and the nibble stream and
  // supplies its own table, so the seeds are compressed streams without
  // their table.
  for (std::size_t words : {std::size_t{1}, std::size_t{300}, std::size_t{4000}}) {
    const Bytes compressed = compress_ovn_code(ovn_sample_code(words, static_cast<std::uint32_t>(words)));
    Bytes input(compressed.begin() + zarv::ovn::kNibbleStreamOffset - 2, compressed.end());
    input[0] = compressed[6];  // the word count
    input[1] = compressed[7];
    corpus.add("ovn_code_decompress_fuzz", std::to_string(words) + "-words", input);
    // The same stream cut off half-way: the words run out of nibbles.
    if (words > 1) corpus.add("ovn_code_decompress_fuzz", std::to_string(words) + "-words-cut", cut_in_half(input));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zarv-fuzz-seeds OUTDIR\n";
    return 2;
  }
  Corpus corpus(argv[1]);
  dungeon_seeds(corpus);
  graphics_seeds(corpus);
  music_seeds(corpus);
  resfork_seeds(corpus);
  ovn_seeds(corpus);
  return corpus.ok() ? 0 : 1;
}
