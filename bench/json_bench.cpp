// The JSON writer and reader on a large generated document (long integer
// arrays as in word lists and tile blocks, plus thousands of small nested
// records), beside simdjson parsing the same text in the same run.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_counts.hpp"
#include "bench_main.hpp"
#include "codec/record.hpp"
#include "json/base64_kernels.hpp"
#include "json/record_json.hpp"
#include "json/utf8.hpp"

namespace bench {

// One record mixes every field shape the document holds: an unsigned number, a string, a fixed
// 16-byte array, a variable-length array, a bool and a signed number.
struct Item {
  std::uint32_t id = 0;
  std::string name;
  std::array<std::uint8_t, 16> flags{};
  std::vector<std::uint16_t> values;
  bool active = false;
  std::int32_t delta = 0;
};
ZARV_RECORD(Item, id, name, flags, values, active, delta)

struct Document {
  std::string format;
  std::vector<std::uint16_t> words;
  std::vector<std::uint8_t> tiles;
  std::vector<Item> items;
};
ZARV_RECORD(Document, format, words, tiles, items)

const Document& document() {
  // A fixed seed gives the same document on every run, so figures from different runs describe the
  // same input. The static lambda builds it once, on the first call.
  static const Document doc = [] {
    std::mt19937 rng(2024);
    Document d;
    d.format = "zarv-bench";
    // 600000 words, 600000 tiles and 12000 items form the bulk of the text every reader benchmark
    // parses.
    d.words.resize(600000);
    for (auto& w : d.words) w = static_cast<std::uint16_t>(rng());
    d.tiles.resize(600000);
    for (auto& t : d.tiles) t = static_cast<std::uint8_t>(rng());
    d.items.resize(12000);
    for (std::size_t i = 0; i < d.items.size(); ++i) {
      Item& item = d.items[i];
      item.id = static_cast<std::uint32_t>(rng());
      item.name = "item " + std::to_string(i);
      // Flags take values 0 to 3. Each item has 0 to 39 values (rng() % 40), each below 2000.
      for (auto& f : item.flags) f = static_cast<std::uint8_t>(rng() & 3);
      item.values.resize(rng() % 40);
      for (auto& v : item.values) v = static_cast<std::uint16_t>(rng() % 2000);
      item.active = (rng() & 1) != 0;
      // rng() % 20001 lies in 0..20000, so delta spans -10000..10000: a draw of 0 gives -10000,
      // and 20000 gives 10000.
      item.delta = static_cast<std::int32_t>(rng() % 20001) - 10000;
    }
    return d;
  }();
  return doc;
}

const zarv::codec::ByteBuffer& text() {
  // The pretty text of the document, built once. Both the writer's and the readers' rates are
  // counted in bytes of this text.
  static const zarv::codec::ByteBuffer t = zarv::json::to_pretty_json(document());
  return t;
}

// The writers append to one buffer kept across iterations, so the figures
// show the writer rather than the kernel handing out fresh pages (on this
// kind of virtual machine a page fault costs more than writing the page).
void BM_ZarvWrite(benchmark::State& state) {
  const Document& doc = document();
  zarv::codec::ByteBuffer out;
  for (auto _ : state) {
    // Each iteration writes the whole document into an emptied buffer, so the output never
    // accumulates across iterations.
    out.clear();
    zarv::json::Writer w(out);
    zarv::json::write_value(w, doc);
    benchmark::DoNotOptimize(out.data());
  }
  zarv::bench::count_bytes(state, text().size());
  // Reports the text size beside the rate, so runs on different documents can be told apart.
  state.counters["json_bytes"] = static_cast<double>(text().size());
}
BENCHMARK(BM_ZarvWrite)->Unit(benchmark::kMillisecond);

void BM_ZarvRead(benchmark::State& state) {
  const auto& t = text();
  for (auto _ : state) {
    // A read that fails marks the run failed and leaves the loop, so no rate is reported for
    // failed work.
    auto doc = zarv::json::from_json<Document>(t.text());
    if (!zarv::bench::succeeded(state, doc, "reading the document")) return;
    benchmark::DoNotOptimize(doc->items.data());
  }
  zarv::bench::count_bytes(state, t.size());
}
BENCHMARK(BM_ZarvRead)->Unit(benchmark::kMillisecond);

// Skipping validates every byte but builds nothing: the reader's floor.
void BM_ZarvSkip(benchmark::State& state) {
  const auto& t = text();
  for (auto _ : state) {
    zarv::json::Reader r(t.text());
    // Both the value skip and finish must succeed; the reader's own error message becomes the
    // run's failure text.
    if (!r.skip_value() || !r.finish()) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
  }
  zarv::bench::count_bytes(state, t.size());
}
BENCHMARK(BM_ZarvSkip)->Unit(benchmark::kMillisecond);

// One long array of 16-bit words, the shape of the bulk of large documents.
const std::vector<std::uint16_t>& words() {
  // Four million random 16-bit words (seed 7), large enough that the array's handling dominates
  // the time.
  static const std::vector<std::uint16_t> w = [] {
    std::mt19937 rng(7);
    std::vector<std::uint16_t> out(4000000);
    for (auto& x : out) x = static_cast<std::uint16_t>(rng());
    return out;
  }();
  return w;
}

const zarv::codec::ByteBuffer& words_text() {
  static const zarv::codec::ByteBuffer t = zarv::json::to_pretty_json(words());
  return t;
}

void BM_ZarvWriteWordArray(benchmark::State& state) {
  zarv::codec::ByteBuffer out;
  for (auto _ : state) {
    out.clear();
    zarv::json::Writer w(out);
    // Writes the same array that words_text() holds, so the byte count matches what is written.
    zarv::json::write_value(w, words());
    benchmark::DoNotOptimize(out.data());
  }
  zarv::bench::count_bytes(state, words_text().size());
  state.counters["json_bytes"] = static_cast<double>(words_text().size());
}
BENCHMARK(BM_ZarvWriteWordArray)->Unit(benchmark::kMillisecond);

void BM_ZarvReadWordArray(benchmark::State& state) {
  const auto& t = words_text();
  for (auto _ : state) {
    auto w = zarv::json::from_json<std::vector<std::uint16_t>>(t.text());
    if (!zarv::bench::succeeded(state, w, "reading the word array")) return;
    benchmark::DoNotOptimize(w->data());
  }
  zarv::bench::count_bytes(state, t.size());
}
BENCHMARK(BM_ZarvReadWordArray)->Unit(benchmark::kMillisecond);

void BM_SimdjsonOndemandWordArray(benchmark::State& state) {
  const auto& t = words_text();
  // The padded copy is made once, outside the timed loop, because simdjson requires padding past
  // the end of its input.
  simdjson::padded_string padded(t.text());
  simdjson::ondemand::parser parser;
  // The try surrounds the whole loop because ondemand conversions throw simdjson_error on bad
  // input. One throw marks the run failed and ends it.
  try {
    for (auto _ : state) {
      std::vector<std::uint16_t> w;
      auto doc = parser.iterate(padded);
      // Each value is read as uint64 and narrowed to uint16, filling the same vector type the zarv
      // reader produces.
      for (std::uint64_t v : doc.get_array()) w.push_back(static_cast<std::uint16_t>(v));
      benchmark::DoNotOptimize(w.data());
    }
  } catch (const simdjson::simdjson_error& e) {
    state.SkipWithError(e.what());
  }
  zarv::bench::count_bytes(state, t.size());
}
BENCHMARK(BM_SimdjsonOndemandWordArray)->Unit(benchmark::kMillisecond);

// Touches every value, so the parser cannot leave work undone.
std::uint64_t walk(simdjson::dom::element e) {
  // Adds key lengths, integers, string lengths and 1 for each true, so the sum depends on every
  // value. Doubles and nulls add 0, and overflow wraps in uint64.
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
      std::uint64_t sum = 0;
      for (auto child : e.get_array()) sum += walk(child);
      return sum;
    }
    case simdjson::dom::element_type::OBJECT: {
      std::uint64_t sum = 0;
      for (auto field : e.get_object()) sum += field.key.size() + walk(field.value);
      return sum;
    }
    case simdjson::dom::element_type::INT64:
      // A negative int64 wraps to a large uint64. That is harmless, since the sum only needs to
      // depend on the value.
      return static_cast<std::uint64_t>(std::int64_t(e));
    case simdjson::dom::element_type::UINT64:
      return std::uint64_t(e);
    case simdjson::dom::element_type::STRING:
      return std::string_view(e).size();
    case simdjson::dom::element_type::BOOL:
      return bool(e) ? 1 : 0;
    default:
      return 0;
  }
}

void BM_SimdjsonDom(benchmark::State& state) {
  const auto& t = text();
  simdjson::padded_string padded(t.text());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    // get() returns an error code, and any nonzero code means the parse failed.
    if (parser.parse(padded).get(root)) {
      state.SkipWithError("simdjson failed");
      return;
    }
    // The walk runs inside the timed loop, so the DOM figure includes touching every element, not
    // just building it.
    benchmark::DoNotOptimize(walk(root));
  }
  zarv::bench::count_bytes(state, t.size());
}
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);

// On demand, reading the document into the same structures the zarv reader
// fills, which is the like-for-like comparison.
void BM_SimdjsonOndemandIntoStructs(benchmark::State& state) {
  const auto& t = text();
  simdjson::padded_string padded(t.text());
  simdjson::ondemand::parser parser;
  try {
    for (auto _ : state) {
      Document d;
      auto doc = parser.iterate(padded);
      for (auto field : doc.get_object()) {
        // Keys are matched unescaped. Keys that match none of the branches are passed over, as an
        // unread field value.
        std::string_view key = field.unescaped_key();
        if (key == "format") {
          // The string_view points into the parser's buffer and is copied into the std::string
          // before the next field is read.
          d.format = std::string_view(field.value());
        } else if (key == "words") {
          for (std::uint64_t v : field.value().get_array()) d.words.push_back(static_cast<std::uint16_t>(v));
        } else if (key == "tiles") {
          for (std::uint64_t v : field.value().get_array()) d.tiles.push_back(static_cast<std::uint8_t>(v));
        } else if (key == "items") {
          // Each item is read as an object whose members may come in any order. The key
          // comparisons fill the matching Item field.
          for (simdjson::ondemand::object o : field.value().get_array()) {
            Item item;
            for (auto member : o) {
              std::string_view k = member.unescaped_key();
              if (k == "id") {
                item.id = static_cast<std::uint32_t>(std::uint64_t(member.value()));
              } else if (k == "name") {
                item.name = std::string_view(member.value());
              } else if (k == "flags") {
                std::size_t i = 0;
                // i++ & 15 keeps the index within 0..15, so extra flags wrap around instead of
                // writing past the array: a 17th value lands in flags[0].
                for (std::uint64_t v : member.value().get_array()) item.flags[i++ & 15] = static_cast<std::uint8_t>(v);
              } else if (k == "values") {
                for (std::uint64_t v : member.value().get_array()) item.values.push_back(static_cast<std::uint16_t>(v));
              } else if (k == "active") {
                item.active = bool(member.value());
              } else if (k == "delta") {
                // Read as int64 and narrowed to int32, the same range Item::delta holds.
                item.delta = static_cast<std::int32_t>(std::int64_t(member.value()));
              }
            }
            // The item is moved so its name and values are not copied again.
            d.items.push_back(std::move(item));
          }
        }
      }
      benchmark::DoNotOptimize(d.items.data());
    }
  } catch (const simdjson::simdjson_error& e) {
    state.SkipWithError(e.what());
  }
  zarv::bench::count_bytes(state, t.size());
}
BENCHMARK(BM_SimdjsonOndemandIntoStructs)->Unit(benchmark::kMillisecond);

// The UTF-8 check every JSON import makes of its whole input, beside
// simdjson's validator called directly, on the document above (all ASCII, as
// exported documents are) and on a text of names in several scripts. The
// check is simdjson's validator since this pair measured the byte-wise
// checker it replaced at 15 GB/s against 25 GB/s on the document and
// 0.48 GB/s against 11.6 GB/s on the names; the two now agree.
const std::string& mixed_text() {
  // Six words, plain ASCII and escaped multi-byte sequences, picked at random (seed 11) until the
  // text reaches 8000000 bytes. This gives the validator frequent non-ASCII input.
  static const std::string t = [] {
    const char* const words[] = {"Zaubertrank ",
                                 "caf\xC3\xA9 ",
                                 "\xD0\x9C\xD0\xB5\xD1\x87 ",
                                 "\xE5\x89\xA3\xE3\x81\xA8\xE7\x9B\xBE ",
                                 "\xF0\x9F\x97\xA1\xEF\xB8\x8F ",
                                 "torch\n"};
    std::mt19937 rng(11);
    std::string out;
    while (out.size() < 8000000) out += words[rng() % 6];
    return out;
  }();
  return t;
}

// One loop serves both validators, chosen by the flag. A text either one rejects marks the run
// failed, so both are timed on input they accept.
void utf8_check(benchmark::State& state, std::string_view text, bool simdjson_check) {
  for (auto _ : state) {
    const bool valid =
        simdjson_check ? simdjson::validate_utf8(text.data(), text.size()) : zarv::json::is_valid_utf8(text);
    if (!valid) {
      state.SkipWithError("not UTF-8");
      return;
    }
    benchmark::DoNotOptimize(valid);
  }
  zarv::bench::count_bytes(state, text.size());
}

// Four pairings: each validator on the ASCII document and on the mixed names.
void BM_ZarvUtf8Document(benchmark::State& state) { utf8_check(state, text().text(), false); }
void BM_SimdjsonUtf8Document(benchmark::State& state) { utf8_check(state, text().text(), true); }
void BM_ZarvUtf8Names(benchmark::State& state) { utf8_check(state, mixed_text(), false); }
void BM_SimdjsonUtf8Names(benchmark::State& state) { utf8_check(state, mixed_text(), true); }
BENCHMARK(BM_ZarvUtf8Document)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimdjsonUtf8Document)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZarvUtf8Names)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimdjsonUtf8Names)->Unit(benchmark::kMicrosecond);

// Base64 on 4 MiB of random bytes with each kernel this processor runs
// (0 scalar, 1 SSSE3, 2 AVX2), beside memcpy of the text's size. Bytes
// counted are those of the text.
const std::vector<std::uint8_t>& base64_bytes() {
  // 4 << 20 is 4194304 bytes, 4 MiB, from seed 3.
  static const std::vector<std::uint8_t> bytes = [] {
    std::mt19937 rng(3);
    std::vector<std::uint8_t> out(4 << 20);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
  }();
  return bytes;
}

const zarv::codec::ByteBuffer& base64_text() {
  static const zarv::codec::ByteBuffer text = [] {
    zarv::codec::ByteBuffer out;
    // Encoded once with the default kernel choice. The decode runs read this text, and both encode
    // and decode count its size.
    zarv::json::base64_encode_to(out, base64_bytes());
    return out;
  }();
  return text;
}

// Maps range(0) to an Isa. An instruction set missing from supported_isas() is reported with the
// "not measured here" prefix, which ErrorCountingReporter does not count as a failure.
bool select_isa(benchmark::State& state, zarv::json::base64_detail::Isa& isa) {
  const auto isas = zarv::json::base64_detail::supported_isas();
  const auto wanted = static_cast<zarv::json::base64_detail::Isa>(state.range(0));
  if (std::find(isas.begin(), isas.end(), wanted) == isas.end()) {
    zarv::bench::not_measured_here(state, "this processor lacks the instruction set");
    return false;
  }
  isa = wanted;
  return true;
}

void BM_Base64Encode(benchmark::State& state) {
  // Value-initialised only to have a value. It is used only after select_isa has set it.
  zarv::json::base64_detail::Isa isa{};
  if (!select_isa(state, isa)) return;
  zarv::codec::ByteBuffer out;
  for (auto _ : state) {
    out.clear();
    zarv::json::base64_detail::encode_to(out, base64_bytes(), isa);
    benchmark::DoNotOptimize(out.data());
  }
  // Encode is counted in bytes written and decode in bytes read, both the text's size, so the two
  // rates compare directly with the memcpy anchor.
  zarv::bench::count_bytes(state, base64_text().size());
}
// DenseRange(0, 2) registers args 0, 1 and 2, one run per kernel.
BENCHMARK(BM_Base64Encode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode(benchmark::State& state) {
  zarv::json::base64_detail::Isa isa{};
  if (!select_isa(state, isa)) return;
  for (auto _ : state) {
    // Each decode returns a result, and a failed one marks the run failed.
    auto bytes = zarv::json::base64_detail::decode(base64_text().text(), isa);
    if (!zarv::bench::succeeded(state, bytes, "Base64 decoding")) return;
    benchmark::DoNotOptimize(bytes->data());
  }
  zarv::bench::count_bytes(state, base64_text().size());
}
BENCHMARK(BM_Base64Decode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_MemcpyBase64TextSize(benchmark::State& state) {
  const auto& text = base64_text();
  // The destination is allocated once, outside the timed loop, so only the copy is measured.
  std::vector<std::uint8_t> destination(text.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), text.data(), text.size());
    // The destination is never read, so ClobberMemory keeps the compiler from dropping the copy.
    benchmark::ClobberMemory();
  }
  zarv::bench::count_bytes(state, text.size());
}
BENCHMARK(BM_MemcpyBase64TextSize)->Unit(benchmark::kMicrosecond);

}  // namespace bench

// A failed conversion fails the run (exit 1), not only its line.
ZARV_BENCHMARK_MAIN_FAILING_ON_ERRORS()
