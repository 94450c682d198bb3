#pragma once
// Fixed-layout records declared once. A record is a plain struct followed by
//
//   ZARV_RECORD(Door, next_oid, attributes)
//
// in the struct's namespace. The one declaration drives the binary reader and
// writer below (fields in declaration order, in a given byte order), the
// backtrace frames of failed reads, and the JSON form (json/record_json.hpp).
#include <algorithm>
#include <array>
#include <boost/describe/class.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codec/byte_buffer.hpp"
#include "codec/byte_cursor.hpp"
#include "codec/byte_order.hpp"
#include "codec/record_error.hpp"
#include "codec/result.hpp"

namespace zarv::codec {

struct RecordInfo {
  std::string_view name;
  SourceLocation location;
};

#define ZARV_RECORD(Type, ...)                                                         \
  BOOST_DESCRIBE_STRUCT(Type, (), (__VA_ARGS__))                                       \
  [[maybe_unused]] constexpr ::zarv::codec::RecordInfo zarv_record_info(const Type*) { \
    return {#Type, {__FILE__, __LINE__}};                                              \
  }

// For records whose format fixes the byte order (the hunk executables).
#define ZARV_RECORD_BYTE_ORDER(Type, order) \
  [[maybe_unused]] constexpr ::zarv::codec::ByteOrder zarv_record_byte_order(const Type*) { return order; }

template <class T>
concept Record = requires(const T* p) {
  { zarv_record_info(p) } -> std::same_as<RecordInfo>;
};

template <class T>
concept FixedOrderRecord = Record<T> && requires(const T* p) {
  { zarv_record_byte_order(p) } -> std::same_as<ByteOrder>;
};

template <Record T>
constexpr RecordInfo record_info() {
  return zarv_record_info(static_cast<const T*>(nullptr));
}

template <class T>
using record_members = boost::describe::describe_members<T, boost::describe::mod_public>;

// Whether two records declare the same field names in the same order.
template <Record A, Record B>
constexpr bool same_field_names() {
  using MembersA = record_members<A>;
  using MembersB = record_members<B>;
  constexpr std::size_t n = boost::mp11::mp_size<MembersA>::value;
  if constexpr (n != boost::mp11::mp_size<MembersB>::value) {
    return false;
  } else {
    bool same = true;
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<n>>([&](auto i) {
      same = same && std::string_view(boost::mp11::mp_at_c<MembersA, decltype(i)::value>::name) ==
                         std::string_view(boost::mp11::mp_at_c<MembersB, decltype(i)::value>::name);
    });
    return same;
  }
}

// One record under another name (a document's twin of a binary record,
// named for its messages): every field copied to the field of the same
// name, which the two declarations must list in the same order.
template <Record To, Record From>
To copy_fields(const From& from) {
  static_assert(same_field_names<To, From>(), "the twin records must declare the same fields in the same order");
  using MembersTo = record_members<To>;
  using MembersFrom = record_members<From>;
  To to{};
  boost::mp11::mp_for_each<boost::mp11::mp_iota_c<boost::mp11::mp_size<MembersTo>::value>>([&](auto i) {
    to.*boost::mp11::mp_at_c<MembersTo, decltype(i)::value>::pointer =
        from.*boost::mp11::mp_at_c<MembersFrom, decltype(i)::value>::pointer;
  });
  return to;
}

template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

// Size in bytes of a field type or a whole record.
template <class T>
constexpr std::size_t binary_size() {
  if constexpr (FieldInt<T>) {
    return sizeof(T);
  } else if constexpr (is_std_array<T>::value) {
    return std::tuple_size_v<T> * binary_size<typename T::value_type>();
  } else {
    static_assert(Record<T>, "not a fixed-layout field type");
    std::size_t total = 0;
    boost::mp11::mp_for_each<record_members<T>>([&](auto member) {
      total += binary_size<std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>>();
    });
    return total;
  }
}

namespace detail {

// Decodes a field whose bytes are known to be present.
template <class T>
void decode_unchecked(const std::uint8_t*& p, T& out, ByteOrder order) {
  if constexpr (FieldInt<T>) {
    out = load<T>(p, order);
    p += sizeof(T);
  } else if constexpr (is_std_array<T>::value) {
    for (auto& element : out) decode_unchecked(p, element, order);
  } else {
    boost::mp11::mp_for_each<record_members<T>>([&](auto member) { decode_unchecked(p, out.*member.pointer, order); });
  }
}

template <class T>
Result<void, RecordError> decode_checked(ByteCursor& cursor, T& out, ByteOrder order);

// The slow path, taken only when the record does not fit: reads field by
// field to find the one that ran out and names it in the frames.
template <Record T>
Result<void, RecordError> decode_record_checked(ByteCursor& cursor, T& out, ByteOrder order) {
  constexpr RecordInfo info = record_info<T>();
  Result<void, RecordError> outcome;
  boost::mp11::mp_for_each<record_members<T>>([&](auto member) {
    if (!outcome) return;
    auto field = decode_checked(cursor, out.*member.pointer, order);
    if (!field) outcome = tl::unexpected(std::move(field.error()).in_field(member.name, info.name, info.location));
  });
  return outcome;
}

template <class T>
Result<void, RecordError> decode_checked(ByteCursor& cursor, T& out, ByteOrder order) {
  if constexpr (FieldInt<T>) {
    auto v = cursor.read<T>(order);
    if (!v) return tl::unexpected(RecordError::end_of_input());
    out = *v;
    return {};
  } else if constexpr (is_std_array<T>::value) {
    for (auto& element : out) {
      auto decoded = decode_checked(cursor, element, order);
      if (!decoded) return decoded;
    }
    return {};
  } else {
    return decode_record_checked(cursor, out, order);
  }
}

template <class T>
void encode(std::uint8_t*& p, const T& value, ByteOrder order) {
  if constexpr (FieldInt<T>) {
    store<T>(p, value, order);
    p += sizeof(T);
  } else if constexpr (is_std_array<T>::value) {
    for (const auto& element : value) encode(p, element, order);
  } else {
    boost::mp11::mp_for_each<record_members<T>>([&](auto member) { encode(p, value.*member.pointer, order); });
  }
}

}  // namespace detail

// Reads one record at the cursor in `order` and advances past it. On failure
// the error names every field level that was being read.
template <Record T>
codec::Result<T, RecordError> read_record(ByteCursor& cursor, ByteOrder order) {
  T out{};
  constexpr std::size_t size = binary_size<T>();
  if (cursor.remaining() >= size) {
    const std::uint8_t* p = cursor.here();
    detail::decode_unchecked(p, out, order);
    cursor.skip_unchecked(size);
    return out;
  }
  ZARV_TRY_VOID(detail::decode_record_checked(cursor, out, order));
  return out;  // unreachable in practice: a short input always fails a field
}

template <FixedOrderRecord T>
codec::Result<T, RecordError> read_record(ByteCursor& cursor) {
  return read_record<T>(cursor, zarv_record_byte_order(static_cast<const T*>(nullptr)));
}

// Reads `count` records at the cursor in `order`, advancing past them. The
// count comes from the input, so the reservation is capped by the records
// the remaining bytes can hold and never sized by the count alone.
template <Record T>
codec::Result<std::vector<T>, RecordError> read_record_list(ByteCursor& cursor, std::size_t count, ByteOrder order) {
  std::vector<T> records;
  records.reserve(std::min(count, cursor.remaining() / binary_size<T>()));
  for (std::size_t k = 0; k < count; ++k) {
    ZARV_TRY(record, read_record<T>(cursor, order));
    records.push_back(record);
  }
  return records;
}

template <FixedOrderRecord T>
codec::Result<std::vector<T>, RecordError> read_record_list(ByteCursor& cursor, std::size_t count) {
  return read_record_list<T>(cursor, count, zarv_record_byte_order(static_cast<const T*>(nullptr)));
}

// Reads one record from the start of `bytes`.
template <Record T>
codec::Result<T, RecordError> read_record(std::span<const std::uint8_t> bytes, ByteOrder order) {
  ByteCursor cursor(bytes);
  return read_record<T>(cursor, order);
}

// Appends the record's bytes in `order`.
template <Record T>
void write_record(ByteBuffer& out, const T& record, ByteOrder order) {
  constexpr std::size_t size = binary_size<T>();
  std::uint8_t* p = out.prepare(size);
  detail::encode(p, record, order);
  out.commit(size);
}

template <Record T>
ByteBuffer to_bytes_with_endian(const T& record, ByteOrder order) {
  ByteBuffer out;
  out.reserve(binary_size<T>());
  write_record(out, record, order);
  return out;
}

}  // namespace zarv::codec
