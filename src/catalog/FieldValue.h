// Field kinds of catalogue files and the typed values that fields read as.
#pragma once

#include <cstdint>

#include "base/Text.h"

enum class FieldKind : std::uint32_t {
    Byte = 1,
    Short = 2,
    Integer = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    Logical = 7,
    DateTime = 8,
    RoutineAddress = 9,
    Text = 10,
    ByteSet = 11,
    LongText = 12,
};

// The mark that a FieldValue carries.
enum class ValueKind : std::uint32_t {
    None = 0,
    Byte = 0x80000101,
    Short = 0x80000201,
    Integer = 0x80000301,
    Long = 0x80000401,
    Float = 0x80000501,
    Double = 0x80000601,
    Logical = 0x80000002,
    DateTime = 0x80000003,
    Text = 0x80000004,
    ByteSet = 0x80000005,
    RoutineAddress = 0x80000006,
};

// Integers (and the logical, as 0 or 1) live in `integer`; float, double and
// date-time in `real`; texts and long texts in `text`; byte sets in `bytes`.
struct FieldValue {
    ValueKind kind = ValueKind::None;
    std::int64_t integer = 0;
    double real = 0;
    Text text;
    Bytes bytes;

    static FieldValue OfInteger(std::int32_t value);
    static FieldValue OfLong(std::int64_t value);
    static FieldValue OfDouble(double value);
    static FieldValue OfLogical(bool value);
    static FieldValue OfText(const Text& value);
    static FieldValue OfKind(ValueKind kind, std::int64_t integer, double real);
};

bool IsValidFieldKind(std::uint32_t kind);
bool IsNumericKind(FieldKind kind);
bool IsNumericValue(ValueKind kind);
ValueKind ValueKindOf(FieldKind kind);
// Bytes that a field takes in a record; `textWidth` is the descriptor's width.
std::int64_t FieldWidth(FieldKind kind, std::int32_t textWidth);

// The value of a field's bytes (`size` is its width).
FieldValue DecodeField(FieldKind kind, const std::uint8_t* data, std::size_t size);
// What an unreadable field gives: empty text or byte set, else zero bytes read as the kind.
FieldValue EmptyFieldValue(FieldKind kind);
// The bytes that `value` stores as in a field, converting between the numeric
// kinds; false, with `out` untouched, for any other pair of kinds.
bool EncodeField(FieldKind kind, std::int32_t textWidth, const FieldValue& value, Bytes& out);

// A numeric value as a real number (0 for anything else).
double NumberAsReal(const FieldValue& value);
// A numeric value as a 32-bit integer: long integers give their low 32 bits,
// reals are truncated toward zero (NaN gives 0, out of range saturates).
std::int32_t NumberAsInt32(const FieldValue& value);
