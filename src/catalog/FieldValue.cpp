/*
 * Converts between the bytes of a catalogue field and a FieldValue, which carries a kind mark and
 * its content in integer, real or text. DecodeField and EncodeField are the two directions;
 * ValueKindOf links a field's kind to the mark its values bear, and FieldWidth gives the bytes it
 * takes in a record. Numeric values may be stored in a numeric field of another kind, and integer
 * fields then saturate instead of wrapping.
 */
#include "catalog/FieldValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <typename T>
T Load(const std::uint8_t* data) {
    // The file is little-endian, as is every target we build for.
    T value;
    // Copied because a field may start at any offset, so data need not be aligned for T. The
    // caller must supply at least sizeof(T) bytes.
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
void Store(T value, Bytes& out) {
    out.resize(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
}

// Real to integer: truncated toward zero and saturated, since a plain cast of
// an out-of-range real is undefined.
template <typename T>
T RealToInteger(double value) {
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(value);
    if (truncated <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // For 64-bit integers the maximum rounds up to 2^63 as a double, which no longer fits, so
    // equality must saturate too. For an 8-bit unsigned target 300.7 gives 255 and -2.9 gives 0; a
    // 16-bit signed one turns -2.9 into -2.
    if (truncated >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(truncated);
}

// Saturates at the limits of T: for a 16-bit signed target 70000 becomes 32767.
template <typename T>
T IntegerToInteger(std::int64_t value) {
    if (value < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

bool IsRealValue(ValueKind kind) { return kind == ValueKind::Float || kind == ValueKind::Double; }

// NaN is handled first because fmax would ignore it and return the lower bound, turning it into
// the earliest date instead of 0.
double ClampDate(double days) {
    // The range of dates an OLE automation date may hold: 1 January 100 to 31 December 9999.
    if (std::isnan(days)) return 0;
    return std::fmin(std::fmax(days, -657434.0), 2958465.0);
}

}  // namespace

FieldValue FieldValue::OfKind(ValueKind kind, std::int64_t integer, double real) {
    FieldValue value;
    value.kind = kind;
    value.integer = integer;
    value.real = real;
    return value;
}
FieldValue FieldValue::OfInteger(std::int32_t value) { return OfKind(ValueKind::Integer, value, 0); }
FieldValue FieldValue::OfLong(std::int64_t value) { return OfKind(ValueKind::Long, value, 0); }
FieldValue FieldValue::OfDouble(double value) { return OfKind(ValueKind::Double, 0, value); }
FieldValue FieldValue::OfLogical(bool value) { return OfKind(ValueKind::Logical, value ? 1 : 0, 0); }
FieldValue FieldValue::OfText(const Text& value) {
    FieldValue result = OfKind(ValueKind::Text, 0, 0);
    result.text = value;
    return result;
}

// To be asked before a number from a file is cast to FieldKind; 0 and 13 are refused.
bool IsValidFieldKind(std::uint32_t kind) { return kind >= 1 && kind <= 12; }

// Relies on the numeric kinds standing together in the enumeration, from Byte to Double.
bool IsNumericKind(FieldKind kind) { return kind >= FieldKind::Byte && kind <= FieldKind::Double; }

bool IsNumericValue(ValueKind kind) {
    switch (kind) {
    case ValueKind::Byte:
    case ValueKind::Short:
    case ValueKind::Integer:
    case ValueKind::Long:
    case ValueKind::Float:
    case ValueKind::Double: return true;
    default: return false;
    }
}

ValueKind ValueKindOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Byte: return ValueKind::Byte;
    case FieldKind::Short: return ValueKind::Short;
    case FieldKind::Integer: return ValueKind::Integer;
    case FieldKind::Long: return ValueKind::Long;
    case FieldKind::Float: return ValueKind::Float;
    case FieldKind::Double: return ValueKind::Double;
    case FieldKind::Logical: return ValueKind::Logical;
    case FieldKind::DateTime: return ValueKind::DateTime;
    case FieldKind::RoutineAddress: return ValueKind::RoutineAddress;
    case FieldKind::Text:
    case FieldKind::LongText: return ValueKind::Text;
    case FieldKind::ByteSet: return ValueKind::ByteSet;
    }
    return ValueKind::None;
}

// textWidth matters for Text alone. The default covers Integer, Float and RoutineAddress, and also
// ByteSet and LongText, whose content is not decoded here.
std::int64_t FieldWidth(FieldKind kind, std::int32_t textWidth) {
    switch (kind) {
    case FieldKind::Byte:
    case FieldKind::Logical: return 1;
    case FieldKind::Short: return 2;
    case FieldKind::Long:
    case FieldKind::Double:
    case FieldKind::DateTime: return 8;
    case FieldKind::Text: return textWidth;
    default: return 4;
    }
}

// Only Text looks at size; for the other decoded kinds the caller must pass at least FieldWidth
// bytes.
FieldValue DecodeField(FieldKind kind, const std::uint8_t* data, std::size_t size) {
    const ValueKind mark = ValueKindOf(kind);
    switch (kind) {
    case FieldKind::Byte: return FieldValue::OfKind(mark, data[0], 0);
    case FieldKind::Short: return FieldValue::OfKind(mark, Load<std::int16_t>(data), 0);
    case FieldKind::Integer: return FieldValue::OfKind(mark, Load<std::int32_t>(data), 0);
    case FieldKind::Long: return FieldValue::OfKind(mark, Load<std::int64_t>(data), 0);
    case FieldKind::Float: return FieldValue::OfKind(mark, 0, Load<float>(data));
    case FieldKind::Double: return FieldValue::OfKind(mark, 0, Load<double>(data));
    case FieldKind::Logical: return FieldValue::OfKind(mark, data[0] != 0 ? 1 : 0, 0);
    case FieldKind::DateTime: return FieldValue::OfKind(mark, 0, ClampDate(Load<double>(data)));
    case FieldKind::RoutineAddress: return FieldValue::OfKind(mark, Load<std::uint32_t>(data), 0);
    case FieldKind::Text: {
        // Text ends at the first zero byte or, when it fills the field, at the field's end: a
        // width of 6 holding "AB", a zero and leftovers gives "AB".
        const void* zero = std::memchr(data, 0, size);
        const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : size;
        return FieldValue::OfText(Text(reinterpret_cast<const char*>(data), length));
    }
    case FieldKind::ByteSet:
    case FieldKind::LongText: break;
    }
    return EmptyFieldValue(kind);
}

// The empty value of a fixed-width kind is what zero bytes decode to, and 8 bytes suffice for the
// widest. The three kinds above must return early: DecodeField calls back here for ByteSet and
// LongText.
FieldValue EmptyFieldValue(FieldKind kind) {
    if (kind == FieldKind::Text || kind == FieldKind::LongText || kind == FieldKind::ByteSet)
        return FieldValue::OfKind(ValueKindOf(kind), 0, 0);
    const std::uint8_t zeros[8] = {};
    return DecodeField(kind, zeros, static_cast<std::size_t>(FieldWidth(kind, 0)));
}

double NumberAsReal(const FieldValue& value) {
    if (!IsNumericValue(value.kind)) return 0;
    return IsRealValue(value.kind) ? value.real : static_cast<double>(value.integer);
}

// Reals saturate but integers keep their low 32 bits: 4294967297 gives 1 as a Long and 2147483647
// as a Double. Values that are not numbers give 0.
std::int32_t NumberAsInt32(const FieldValue& value) {
    if (!IsNumericValue(value.kind)) return 0;
    if (IsRealValue(value.kind)) return RealToInteger<std::int32_t>(value.real);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.integer)));
}

// Accepts a value whose mark matches the field, or any number for a numeric field; a text is never
// parsed into a number. out is changed only on success.
bool EncodeField(FieldKind kind, std::int32_t textWidth, const FieldValue& value, Bytes& out) {
    const ValueKind mark = ValueKindOf(kind);
    const bool same = value.kind == mark && kind != FieldKind::ByteSet && kind != FieldKind::LongText;
    const bool convertible = IsNumericKind(kind) && IsNumericValue(value.kind);
    if (!same && !convertible) return false;
    Bytes bytes;
    const bool real = IsRealValue(value.kind);
    switch (kind) {
    case FieldKind::Byte:
        // The value's own kind decides which member holds the number, so a real is taken from real
        // and anything else from integer.
        Store(real ? RealToInteger<std::uint8_t>(value.real) : IntegerToInteger<std::uint8_t>(value.integer), bytes);
        break;
    case FieldKind::Short:
        Store(real ? RealToInteger<std::int16_t>(value.real) : IntegerToInteger<std::int16_t>(value.integer), bytes);
        break;
    case FieldKind::Integer:
        Store(real ? RealToInteger<std::int32_t>(value.real) : IntegerToInteger<std::int32_t>(value.integer), bytes);
        break;
    case FieldKind::Long:
        Store(real ? RealToInteger<std::int64_t>(value.real) : value.integer, bytes);
        break;
    case FieldKind::Float: Store(static_cast<float>(NumberAsReal(value)), bytes); break;
    case FieldKind::Double: Store(NumberAsReal(value), bytes); break;
    case FieldKind::Logical: bytes.assign(1, value.integer != 0 ? 1 : 0); break;
    case FieldKind::DateTime: Store(value.real, bytes); break;
    case FieldKind::RoutineAddress: Store(static_cast<std::uint32_t>(value.integer), bytes); break;
    case FieldKind::Text:
        if (textWidth < 1) return false;
        bytes.assign(static_cast<std::size_t>(textWidth), 0);
        // Longer text is cut to the width and then has no closing zero; shorter text is padded
        // with zeros. "ABCDEFG" in a width of 5 is stored as "ABCDE", which DecodeField reads back
        // whole.
        std::memcpy(bytes.data(), value.text.data(), std::min(value.text.size(), bytes.size()));
        break;
    case FieldKind::ByteSet:
    case FieldKind::LongText: return false;
    }
    out = std::move(bytes);
    return true;
}
