/*
 * Implements the converter. Each operation looks up the source and destination codes in the
 * converter's own span of table entries. Values move between kinds through a Value that holds
 * either a 64-bit integer or a double. convert() unpacks the flags word and sends the call to the
 * capability query, the size query, fromText, toText or convertValues, and those use load() and
 * store(), which return 0 or a kConvert result code. The extended helpers at the end encode and
 * decode through double; the long double pair copies the bytes directly where the platform's long
 * double is that format.
 */
#include "NumberConverter.h"

#include "NumberText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace corvinet {
namespace {

// One value on its way between two codes.
struct Value {
    // Says which of integer and number holds the value; load() fills only that one and leaves the
    // other 0.
    bool real;
    int64_t integer;
    double number;
    // An extended value beyond the double range: `number` is no more than an infinity of its
    // sign, so it converts to nothing but another extended value, exactly.
    bool beyondDouble = false;
};

// memcpy rather than a pointer cast, so wire bytes at any alignment can be read as T; storeAs does
// the same in the other direction.
template <typename T>
T loadAs(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void storeAs(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Widens one wire value into a Value. Short and Int sign-extend into int64, while Byte reads
// unsigned 0..255. An extended value decodes to a double and is flagged beyondDouble when that
// double would be an infinity the bytes do not mean.
Value load(NumberKind kind, const unsigned char* p) {
    switch (kind) {
    case NumberKind::Byte:
        return {false, *p, 0};
    case NumberKind::Short:
        return {false, loadAs<int16_t>(p), 0};
    case NumberKind::Int:
        return {false, loadAs<int32_t>(p), 0};
    case NumberKind::Float:
        return {true, 0, loadAs<float>(p)};
    case NumberKind::Double:
        return {true, 0, loadAs<double>(p)};
    case NumberKind::Extended:
        return {true, 0, decodeExtended(p), !extendedFitsDouble(p)};
    case NumberKind::None:
        break;
    }
    return {false, 0, 0};
}

// Rounds a real to the nearest integer, ties to even, when the result lies in [lo, hi].
bool roundInto(double d, int64_t lo, int64_t hi, int64_t& out) {
    // Non-finite reals never fit. nearbyint rounds in the current rounding mode, ties to even by
    // default: 2.5 gives 2 and 3.5 gives 4. The range test uses the rounded double, so 255.4 fits
    // a Byte while 255.5 rounds to 256 and overflows.
    if (!std::isfinite(d)) return false;
    const double r = std::nearbyint(d);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return false;
    out = static_cast<int64_t>(r);
    return true;
}

// A real rounds first, while an integer must already lie in range, so both 300 and -1 fail for
// Byte; on failure nothing is written at the destination.
int storeInteger(const Value& v, int64_t lo, int64_t hi, int64_t& out) {
    if (v.real) return roundInto(v.number, lo, hi, out) ? 0 : kConvertOverflow;
    if (v.integer < lo || v.integer > hi) return kConvertOverflow;
    out = v.integer;
    return 0;
}

// Each NaN is written with one fixed pattern, whatever sign or payload the source NaN had.
constexpr uint32_t kFloatNaN = 0xFFC00000u;
constexpr uint64_t kDoubleNaN = 0xFFF8000000000000ull;
constexpr double kFloatLimit = 3.4028235e38;

int store(NumberKind kind, const Value& v, unsigned char* p) {
    // Checked before the kind, since number holds only an infinity here. Extended-to-extended
    // copies never reach this point, because convertValues copies equal kinds byte for byte.
    if (v.beyondDouble) return kConvertOverflow;
    int64_t i = 0;
    switch (kind) {
    case NumberKind::Byte:
        if (const int rc = storeInteger(v, 0, 255, i)) return rc;
        *p = static_cast<unsigned char>(i);
        return 0;
    case NumberKind::Short:
        if (const int rc = storeInteger(v, INT16_MIN, INT16_MAX, i)) return rc;
        storeAs(p, static_cast<int16_t>(i));
        return 0;
    case NumberKind::Int:
        if (const int rc = storeInteger(v, INT32_MIN, INT32_MAX, i)) return rc;
        storeAs(p, static_cast<int32_t>(i));
        return 0;
    case NumberKind::Float: {
        if (!v.real) {
            // Integers always convert to float and round to 24 bits where needed (16777217 becomes
            // 16777216), so no range check is made.
            storeAs(p, static_cast<float>(v.integer));
            return 0;
        }
        if (std::isnan(v.number)) {
            storeAs(p, kFloatNaN);
            return 0;
        }
        // NaN is handled above, so this rejects infinities and out-of-range values, e.g. 1e39
        // returns kConvertOverflow.
        if (!(std::fabs(v.number) <= kFloatLimit)) return kConvertOverflow;
        // Between FLT_MAX and the limit the value rounds to FLT_MAX; clamp so that the cast
        // never leaves the float range.
        const double clamped = std::clamp(v.number, -double{FLT_MAX}, double{FLT_MAX});
        storeAs(p, static_cast<float>(clamped));
        return 0;
    }
    case NumberKind::Double:
        if (!v.real) {
            storeAs(p, static_cast<double>(v.integer));
        } else if (std::isnan(v.number)) {
            storeAs(p, kDoubleNaN);
        } else {
            storeAs(p, v.number);
        }
        return 0;
    case NumberKind::Extended:
        // Extended takes any double or integer, infinities and NaN included.
        encodeExtended(v.real ? v.number : static_cast<double>(v.integer), p);
        return 0;
    case NumberKind::None:
        break;
    }
    return kConvertUnsupported;
}

// '*' and 'R' carry reals, '+' and 'I' carry integers.
bool isTextType(unsigned t) {
    return t == '*' || t == '+' || t == 'I' || t == 'R';
}
bool isRealText(unsigned t) {
    return t == '*' || t == 'R';
}

} // namespace

const CodeEntry* NumberConverter::find(uint8_t c) const {
    for (const CodeEntry& e : m_codes)
        if (e.code == c) return &e;
    return nullptr;
}

int NumberConverter::sizeOf(uint8_t c) const {
    const CodeEntry* e = find(c);
    return e ? e->size : 0;
}

bool NumberConverter::converts(uint8_t c) const {
    const CodeEntry* e = find(c);
    return e && e->kind != NumberKind::None;
}

// Only extended values can lack a text; other kinds and unknown codes answer true, and each value
// is checked at the code's 10-byte stride.
bool NumberConverter::hasText(uint8_t c, const void* values, int64_t count) const {
    const CodeEntry* e = find(c);
    if (!e || e->kind != NumberKind::Extended) return true;
    const auto* p = static_cast<const unsigned char*>(values);
    for (int64_t n = 0; n < count; ++n, p += e->size)
        if (!extendedFitsDouble(p)) return false;
    return true;
}

int NumberConverter::convertValues(uint8_t from, const void* src, uint8_t to, void* dst,
                                   int32_t& count) const {
    const CodeEntry* f = find(from);
    const CodeEntry* t = find(to);
    if (!f || !t || f->kind == NumberKind::None || t->kind == NumberKind::None || count < 0)
        return kConvertUnsupported;
    const auto* in = static_cast<const unsigned char*>(src);
    auto* out = static_cast<unsigned char*>(dst);
    // Equal kinds copy bytes unchanged, e.g. the interface-1 double code to the interface-2 one,
    // so NaN payloads and beyond-double extended values survive.
    if (f->kind == t->kind) {
        std::memcpy(out, in, static_cast<std::size_t>(count) * f->size);
        return 0;
    }
    for (int32_t n = 0; n < count; ++n) {
        // Source and destination strides differ: 3 Shorts (6 bytes) converted to Double fill 24
        // bytes.
        const int rc = store(t->kind, load(f->kind, in + n * f->size), out + n * t->size);
        if (rc != 0) {
            // Values before n are written; value n and the ones after it are not.
            count = n;
            return rc;
        }
    }
    return 0;
}

int NumberConverter::toText(uint8_t from, const void* src, char* out, std::size_t& length) const {
    const CodeEntry* f = find(from);
    if (!f || f->kind == NumberKind::None) return kConvertUnsupported;
    const Value v = load(f->kind, static_cast<const unsigned char*>(src));
    if (v.beyondDouble) return kConvertOverflow;
    // Float gets 9 significant digits and the other reals 17, the counts that read back to the
    // same float or double.
    if (!v.real)
        length = formatInteger(v.integer, out);
    else
        length = formatReal(v.number, f->kind == NumberKind::Float ? 9 : 17, out);
    return 0;
}

int NumberConverter::fromText(unsigned char textType, const char* text, std::size_t length,
                              uint8_t to, void* dst, std::size_t& used) const {
    const CodeEntry* t = find(to);
    if (!t || t->kind == NumberKind::None || !isTextType(textType)) return kConvertUnsupported;
    Value v{false, 0, 0};
    int rc;
    // Parses as a real whenever the text type or the destination code is real, so real text into
    // an integer code rounds later in store().
    if (isRealText(textType) || isRealCode(to)) {
        v.real = true;
        rc = parseReal(text, length, v.number, used);
        // An infinity spelled out is a value of its own, not an overflow.
        if (rc == 0 && t->kind == NumberKind::Float && std::isinf(v.number)) {
            // Written here because store() would report an infinity as kConvertOverflow for Float.
            storeAs(static_cast<unsigned char*>(dst), static_cast<float>(v.number));
            return 0;
        }
    } else {
        // Integer text: the value must fit the destination code, whatever its length.
        int64_t lo = INT32_MIN;
        int64_t hi = INT32_MAX;
        // Integer text parses against the destination's own range: 0..255 for Byte, 16-bit for
        // Short, and the 32-bit default otherwise.
        if (t->kind == NumberKind::Byte) lo = 0, hi = 255;
        if (t->kind == NumberKind::Short) lo = INT16_MIN, hi = INT16_MAX;
        rc = parseInteger(text, length, lo, hi, v.integer, used);
    }
    if (rc != 0) return rc;
    // store() can still overflow, e.g. '*' text 70000 into a Short.
    return store(t->kind, v, static_cast<unsigned char*>(dst));
}

int NumberConverter::convert(uint32_t flags, void* dst, void* src, int32_t* count) const {
    if (flags == 0) {
        // src receives the four mask words. dst is zero-filled over *count bytes first, so a
        // shorter identifier ends in a zero byte, while a longer one is cut to *count bytes with
        // no zero byte.
        if (src) std::memcpy(src, m_accepted.data(), sizeof m_accepted);
        if (dst && count && *count > 0) {
            const auto idLength = static_cast<int32_t>(std::strlen(m_numericsId));
            auto* out = static_cast<char*>(dst);
            std::memset(out, 0, static_cast<std::size_t>(*count));
            std::memcpy(out, m_numericsId, static_cast<std::size_t>(std::min(idLength, *count)));
            *count = std::min(idLength, *count);
        }
        return 0;
    }
    const auto from = static_cast<uint8_t>(flags);
    const auto to = static_cast<uint8_t>(flags >> 8);
    // A destination byte of 0 asks for the size, returned directly, with 0 for an unknown code.
    if (to == 0) return sizeOf(from);
    if (!count || !dst || !src) return kConvertUnsupported;

    if (isTextType(from) && isNumberCode(to)) {
        if (*count < 0) return kConvertUnsupported;
        std::size_t used = 0;
        const int rc = fromText(from, static_cast<const char*>(src),
                                static_cast<std::size_t>(*count), to, dst, used);
        *count = static_cast<int32_t>(used);
        return rc;
    }
    if (isNumberCode(from) && isTextType(to)) {
        char text[kMaxNumberText];
        std::size_t length = 0;
        if (const int rc = toText(from, src, text, length)) return rc;
        // With *count 20 and a 5-character text, bytes 15..19 hold the text, dst[0] is 15 and
        // *count becomes 5; one byte is always kept for the offset.
        const auto room = static_cast<std::size_t>(std::min(*count, int32_t{255}));
        if (room < length + 1) return kConvertUnsupported;
        auto* out = static_cast<unsigned char*>(dst);
        const std::size_t start = room - length;
        std::memcpy(out + start, text, length);
        out[0] = static_cast<unsigned char>(start);
        *count = static_cast<int32_t>(length);
        return 0;
    }
    if (isNumberCode(from) && isNumberCode(to)) return convertValues(from, src, to, dst, *count);
    return kConvertUnsupported;
}

namespace {

// Takes the first twelve table entries, so interface-1 codes convert as their interface-2 kinds.
constexpr NumberConverter kInterface2Converter(kCodeTable.subspan(0, kInterface2CodeCount),
                                               {0, 0x00000002, 0x01000000, 0x00500014}, "setter");

} // namespace

const NumberConverter& interface2NumberConverter() {
    return kInterface2Converter;
}

void encodeExtended(double value, unsigned char out[10]) {
    uint64_t mantissa = 0;
    // Copied in host byte order: a 64-bit mantissa with its leading bit explicit, then the sign
    // and a 15-bit exponent biased by 16383.
    uint16_t top = std::signbit(value) ? 0x8000 : 0;
    if (std::isnan(value)) {
        top = 0xFFFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        top |= 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int exponent = 0;
        // Example: 6.0 gives fraction 0.75 and exponent 3, so the mantissa is 0.75·2^64 =
        // 0xC000000000000000 and the stored exponent is 16385. A zero of either sign keeps both
        // fields 0.
        const double fraction = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
        mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        top |= static_cast<uint16_t>(exponent - 1 + 16383);
    }
    std::memcpy(out, &mantissa, 8);
    std::memcpy(out + 8, &top, 2);
}

double decodeExtended(const unsigned char in[10]) {
    uint64_t mantissa;
    uint16_t top;
    std::memcpy(&mantissa, in, 8);
    std::memcpy(&top, in + 8, 2);
    const bool negative = (top & 0x8000) != 0;
    // An all-ones exponent with zero fraction bits is an infinity (the explicit bit is shifted
    // out). Otherwise the value is mantissa·2^(exponent−16383−63), e.g. 0xC000000000000000 with
    // 16385 gives 3·2^62·2^−61 = 6.
    const int exponent = top & 0x7FFF;
    double magnitude;
    if (exponent == 0x7FFF)
        magnitude = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::quiet_NaN();
    else
        magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -magnitude : magnitude;
}

bool extendedFitsDouble(const unsigned char in[10]) {
    uint16_t top;
    std::memcpy(&top, in + 8, 2);
    // Infinity and NaN encodings fit because they decode to themselves; any other value fits
    // unless ldexp overflowed.
    return (top & 0x7FFF) == 0x7FFF || !std::isinf(decodeExtended(in));
}

namespace {
// A long double with a 64-bit significand and IEC 559 layout is taken as the 80-bit format, so its
// first 10 bytes are the encoding.
constexpr bool kLongDoubleIsExtended =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::is_iec559;
}

void encodeLongDouble(long double value, unsigned char out[10]) {
    if constexpr (kLongDoubleIsExtended)
        std::memcpy(out, &value, 10);
    else
        encodeExtended(static_cast<double>(value), out);
}

long double decodeLongDouble(const unsigned char in[10]) {
    if constexpr (kLongDoubleIsExtended) {
        long double value = 0;
        std::memcpy(&value, in, 10);
        return value;
    } else {
        return decodeExtended(in);
    }
}

bool narrowToDouble(long double value, double& out) {
    out = static_cast<double>(value);
    // False only when a finite value became an infinity; a too-small value rounds toward zero and
    // passes.
    return !std::isinf(out) || std::isinf(value);
}

} // namespace corvinet
