#pragma once
// A structured description of the object state that follows the gameplay
// sections in the bit stream (inventories, timer chains, tile chains,
// clouds). The savegame document admits it under `record_stream`; import
// reads it and enforces its types, and its values change nothing in the
// rebuilt savegame, whose object state travels as raw bits.
//
// A member that admits null may also be absent.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/record.hpp"

namespace zarv::saves {

// One object of a chain: its type and record, the contents of a creature,
// chest or missile as nested records (bounded only by the JSON reader's
// nesting limit), and the type-specific extras.
struct CheckcodeRecord {
  std::uint8_t rec_type = 0;
  std::vector<std::uint8_t> data;
  std::optional<std::uint8_t> ai_spec_flags;
  std::optional<std::uint8_t> chest_class;
  std::vector<CheckcodeRecord> sub_records;
  std::optional<std::uint16_t> cloud_index;
  std::optional<std::uint16_t> termination_value;
  std::optional<std::uint8_t> index_offset;
  std::optional<bool> chest_extra_flag;
  bool chest_class_high_bit = false;
};
ZARV_RECORD(CheckcodeRecord, rec_type, data, ai_spec_flags, chest_class, sub_records, cloud_index, termination_value,
            index_offset, chest_extra_flag, chest_class_high_bit)

struct CheckcodeChain {
  std::vector<CheckcodeRecord> records;
};
ZARV_RECORD(CheckcodeChain, records)

struct RawRecordArrays {
  std::array<std::vector<std::uint8_t>, 16> arrays;
};
ZARV_RECORD(RawRecordArrays, arrays)

struct ExistingChainRead {
  std::uint8_t rec_type = 0;
  std::vector<std::uint8_t> body;
  std::optional<std::uint16_t> actuator_extra;
};
ZARV_RECORD(ExistingChainRead, rec_type, body, actuator_extra)

struct TileChain {
  std::uint64_t map_index = 0;
  std::uint16_t tile_x = 0;
  std::uint16_t tile_y = 0;
  std::optional<std::uint8_t> floor_bits;
  bool should_read_chain = false;
  std::vector<ExistingChainRead> existing_chain_reads;
  std::vector<CheckcodeRecord> appended_records;
};
ZARV_RECORD(TileChain, map_index, tile_x, tile_y, floor_bits, should_read_chain, existing_chain_reads, appended_records)

struct TimerActuatorLink {
  std::uint64_t timer_index = 0;
  CheckcodeChain chain;
};
ZARV_RECORD(TimerActuatorLink, timer_index, chain)

struct CloudPostfixEntry {
  std::uint8_t rec_type = 0;
  std::uint16_t rec_index = 0;
  std::uint16_t value_10bit = 0;
};
ZARV_RECORD(CloudPostfixEntry, rec_type, rec_index, value_10bit)

struct RecordStream {
  RawRecordArrays raw_arrays;
  std::vector<TileChain> tile_chains;
  // Per champion, its inventory slots; null is an empty slot.
  std::vector<std::vector<std::optional<CheckcodeRecord>>> champion_inventory;
  std::optional<CheckcodeRecord> cursor_item;
  std::vector<TimerActuatorLink> timer_actuator_links;
  std::vector<CloudPostfixEntry> cloud_postfix;
  std::uint64_t phase7_end_bit = 0;  // where the phases end in the old stream and flush byte
};
ZARV_RECORD(RecordStream, raw_arrays, tile_chains, champion_inventory, cursor_item, timer_actuator_links, cloud_postfix,
            phase7_end_bit)

}  // namespace zarv::saves
