/*
 * Parses a JSON text with simdjson's DOM parser on each benchmark iteration and walks the whole
 * tree, so the timing covers reading every value as well as the parse.
 */
#pragma once
// simdjson parsing a text and touching every value: the reference, in the
// same run, for how fast JSON of that shape can be read at all.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <span>
#include <string>

#include "bench_counts.hpp"

namespace zarv::bench {

// Recurses through arrays and object fields, adding integers (signed ones cast, so negatives wrap)
// and string lengths to sum, which keeps the walk from being optimized away; doubles, booleans and
// nulls add nothing.
inline void touch_every_value(simdjson::dom::element e, std::uint64_t& sum) {
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY:
      for (auto child : e.get_array()) touch_every_value(child, sum);
      break;
    case simdjson::dom::element_type::OBJECT:
      for (auto field : e.get_object()) touch_every_value(field.value, sum);
      break;
    case simdjson::dom::element_type::UINT64:
      sum += e.get_uint64().value_unsafe();
      break;
    case simdjson::dom::element_type::INT64:
      sum += static_cast<std::uint64_t>(e.get_int64().value_unsafe());
      break;
    case simdjson::dom::element_type::STRING:
      sum += e.get_string().value_unsafe().size();
      break;
    default:
      break;
  }
}

inline void simdjson_parse(benchmark::State& state, std::span<const std::uint8_t> text) {
  // The padded copy is made once, before the loop, so copying stays out of the timing.
  simdjson::padded_string padded(reinterpret_cast<const char*>(text.data()), text.size());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    // A parse error skips the benchmark and ends the loop.
    if (const auto error = parser.parse(padded).get(root)) {
      state.SkipWithError((std::string("simdjson does not parse the text: ") + simdjson::error_message(error)).c_str());
      return;
    }
    std::uint64_t sum = 0;
    touch_every_value(root, sum);
    benchmark::DoNotOptimize(sum);
  }
  count_bytes(state, text.size());
}

}  // namespace zarv::bench
