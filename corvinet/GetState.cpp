/*
 * Reads the tokens of an incoming expression stream from a LinkStream as a phase machine: a type
 * byte is read (kFresh), then the token's size (kSized), then its payload is either held in memory
 * (kHeld) or converted into counted text (kCounted), and finish or release brings the state back
 * to kIdle. m_owed counts the expressions the current packet still owes. It grows by a function's
 * head and arguments and shrinks by one per token, which is how skipping and early packet ends are
 * judged. Packed runs of same-coded numbers are unfolded here, and so are arrays. In the mapped
 * view an array becomes nested function tokens whose heads come from its shape block; in the raw
 * view its count, `D` token and leaves come as sent. Most getters first move the state forward
 * through type() and readSize(), and return QKERR_GET_SEQUENCE where the phase does not allow the
 * call.
 */
#include "GetState.h"

#include "CharacterEscapes.h"
#include "LinkStream.h"
#include "NumberCodes.h"
#include "NumberConverter.h"
#include "TokenBytes.h"

#include <algorithm>
#include <cstring>

namespace corvinet {
namespace {

constexpr int kReadRetries = 2; // a read that reports 25 is tried this many more times

// Tokens that carry an argument count and no data.
bool isCountToken(uint8_t t) {
    return t == wire::kFunction || t == wire::kArray;
}

// Tokens that may stand as an array's leaves.
bool isNumberToken(uint8_t t) {
    return isNumberCode(t) || t == wire::kIntegerText || t == wire::kRealText ||
           t == wire::kPlainInteger || t == wire::kPlainReal;
}

} // namespace

// Maps a raw type byte to the code reported for it. Number codes collapse to QKTOK_REAL or
// QKTOK_INTEGER by isRealCode, the array token reports as a function, plain text types report as
// their text type, and anything else is returned unchanged.
int GetState::tokenCode(uint8_t t) {
    if (isNumberCode(t)) return isRealCode(t) ? QKTOK_REAL : QKTOK_INTEGER;
    if (t == wire::kArray) return QKTOK_FUNCTION;
    if (wire::isPlainTextType(t)) return wire::textTypeOfPlain(t);
    return t;
}

// Only in the counted phase does a number token, binary or plain number text, report its collapsed
// code; in every other phase, and for every other type, the raw byte is returned.
uint8_t GetState::reportedRawType() const {
    const bool number =
        isNumberCode(m_type) || m_type == wire::kPlainInteger || m_type == wire::kPlainReal;
    if (m_phase == kCounted && number) return static_cast<uint8_t>(tokenCode(m_type));
    return m_type;
}

// Up to 1 + kReadRetries reads are made. Only QKERR_ABORTED causes a retry; success or any other
// error is returned at once.
LinkError GetState::readByte(LinkStream& in, uint8_t& b) {
    LinkError rc = in.getByte(b);
    for (int i = 0; rc == QKERR_ABORTED && i < kReadRetries; ++i)
        rc = in.getByte(b);
    return rc;
}

// Two count forms are accepted. A byte with bit 0x40 set carries the count in its low six bits and
// is one byte long. Otherwise decimal digits must follow, ended by a space: "12 " gives 12 with
// fieldBytes 3. Zero digits, or any other ending byte, is QKERR_INCONSISTENT_DATA.
LinkError GetState::readCount(LinkStream& in, int64_t& n, int64_t* fieldBytes) {
    uint8_t b;
    if (const LinkError rc = readByte(in, b)) return rc;
    if (b & 0x40) {
        n = b & 0x3F;
        if (fieldBytes) *fieldBytes = 1;
        return 0;
    }
    int64_t value = 0;
    int64_t bytes = 0;
    for (; b >= '0' && b <= '9'; ++bytes) {
        value = value * 10 + (b - '0');
        // Checked after each digit, so a long digit string fails as soon as its value passes
        // kMaxCount instead of growing on.
        if (value > wire::kMaxCount) return QKERR_INCONSISTENT_DATA;
        if (const LinkError rc = readByte(in, b)) return rc;
    }
    if (b != ' ' || bytes == 0) return QKERR_INCONSISTENT_DATA;
    n = value;
    if (fieldBytes) *fieldBytes = bytes + 1;
    return 0;
}

// Any byte wire::isTerminator accepts will do; the byte is consumed even when it is rejected.
LinkError GetState::readTerminator(LinkStream& in) {
    uint8_t b;
    if (const LinkError rc = readByte(in, b)) return rc;
    return wire::isTerminator(b) ? 0 : QKERR_INCONSISTENT_DATA;
}

GetState::GetState(AllocatorPair memory, const NumberConverter* converter)
    : m_memory(memory), m_converter(converter), m_text(memory),
      m_counted(PairAllocator<uint8_t>(memory)), m_arrayDims(PairAllocator<int64_t>(memory)),
      m_arrayLeft(PairAllocator<int64_t>(memory)), m_arrayHeads(PairAllocator<TextToken>(memory)) {
    // Caches wireSizeOf for every code from 0x80 to 0xFF, indexed by its low seven bits;
    // numberSize reads the cache back for number codes. A negative size makes readTypeByte reject
    // the code.
    for (unsigned c = 0x80; c <= 0xFF; ++c)
        m_numberSizes[c & 0x7F] =
            static_cast<int8_t>(wireSizeOf(converter, static_cast<uint8_t>(c)));
}

int GetState::numberSize(uint8_t code) const {
    return isNumberCode(code) ? m_numberSizes[code & 0x7F] : wireSizeOf(m_converter, code);
}

// A number from a packed run has a terminator only after the run's last number, when m_runLeft is
// 0; a lone number has m_runLeft 0 as well. Function and array tokens end with their count and
// have no terminator; every other token has one.
bool GetState::isTokenWithTerminator() const {
    if (isNumberCode(m_type)) return m_runLeft == 0;
    return !isCountToken(m_type);
}

// Clears the per-token flags and counted text, then takes the next type in one of three ways: the
// next synthetic token of a mapped array, the next number of a packed run, or bytes read off the
// wire until a type byte comes.
LinkError GetState::readTypeByte(LinkStream& in) {
    m_endedByPiece = false;
    m_heldNumber = false;
    m_synthetic = false;
    m_counted.clear();
    m_countedPos = 0;
    // Inside a mapped array, functions and heads come from the parsed shape with no wire byte;
    // only leaves are read. Each one still takes one owed expression, floored at zero.
    if (m_arrayActive && m_arrayNext != kArrayLeaf) {
        m_owed = std::max<int64_t>(m_owed, 1) - 1;
        return nextArrayToken();
    }
    uint8_t b;
    // A run's later numbers have no type byte of their own; the run code stands for each of them.
    if (m_runLeft > 0) {
        --m_runLeft;
        b = m_runCode;
    } else {
        for (;;) {
            if (const LinkError rc = readByte(in, b)) return rc;
            // A newline or `]` where an expression is still owed ends the packet early; where
            // none is owed it is skipped, like the other terminators anywhere.
            if (b == wire::kTerminator || b == wire::kEndOfPacket) {
                if (m_owed > 0) return endPacketEarly();
                continue;
            }
            if (wire::isTerminator(b) || b == wire::kIgnored) continue;
            // A packed run is its count, then one number code. For a count of 3 the first number
            // is returned now and m_runLeft becomes 2. A count of 0 is an empty run: its
            // terminator is read and the loop reads on.
            if (b != wire::kPackedRun) break;
            int64_t n;
            if (const LinkError rc = readCount(in, n)) return rc;
            uint8_t code;
            if (const LinkError rc = readByte(in, code)) return rc;
            if (!isNumberCode(code) || numberSize(code) < 0) return QKERR_INCONSISTENT_DATA;
            if (n == 0) {
                if (const LinkError rc = readTerminator(in)) return rc;
                continue;
            }
            m_runCode = code;
            m_runLeft = n - 1;
            b = code;
            break;
        }
    }
    // A zero type byte is reported as QKERR_DESTROYED, not as bad data.
    if (b == 0) return QKERR_DESTROYED;
    // `D` is a token only where a raw-read array's shape block comes.
    const bool known = wire::isTextType(b) || wire::isPlainTextType(b) || isCountToken(b) ||
                       wire::isPassThrough(b) || isNumberCode(b) ||
                       (b == wire::kArrayData && m_rawArrayData);
    if (!known) return QKERR_INCONSISTENT_DATA;
    // A code whose size works out to 0 is a number of no bytes.
    if (isNumberCode(b) && numberSize(b) < 0) return QKERR_INCONSISTENT_DATA;
    // Checked before m_type changes, so a rejected byte leaves the previous token's type in place.
    if (const LinkError rc = checkArrayMember(b)) return rc;
    m_type = b;
    // Every token takes one owed expression. The floor at zero keeps tokens that arrive while
    // nothing is owed from driving the count negative.
    m_owed = std::max<int64_t>(m_owed, 1) - 1;
    m_phase = kFresh;
    // A value of -1 marks that the size has not been read yet; readSize sets it.
    m_remaining = -1;
    return 0;
}

// The packet in hand ended before all it owed had come: nothing of it is left on the wire, so
// it owes nothing more and the next byte begins the next packet. Skipping on (QKNewPacket) must
// not read that packet as the rest of this one.
LinkError GetState::endPacketEarly() {
    m_owed = 0;
    // Any array still in progress, mapped or raw, is dropped, so the next packet's first token is
    // not checked as one of its members.
    m_arrayActive = false;
    m_arrayLeft.clear();
    m_rawArrayData = false;
    m_rawArrayLeaves = 0;
    return QKERR_END_OF_PACKET;
}

// Inside an array only its own parts may come: in the mapped view its leaves (the functions
// and heads come from the shape), in the raw view its `D` token and then its leaves.
LinkError GetState::checkArrayMember(uint8_t b) {
    // Set by readSize for a raw `A` token: the next token must be `D`, and after it come the
    // leaves.
    if (m_rawArrayData) {
        if (b != wire::kArrayData) return QKERR_INCONSISTENT_DATA;
        m_rawArrayData = false;
        return 0;
    }
    // Outside every array, any known token is allowed.
    if (!m_arrayActive && m_rawArrayLeaves == 0) return 0;
    if (!isNumberToken(b)) return QKERR_INCONSISTENT_DATA;
    // A mapped leaf counts down the open levels through arrayChildDone; a raw leaf counts down
    // m_rawArrayLeaves.
    if (m_arrayActive)
        arrayChildDone();
    else
        --m_rawArrayLeaves;
    return 0;
}

// An array token's size is its count field, read raw: the `D` token and the leaves follow as
// the head and the arguments of a function would. The mapped view never gets here: it turns
// the array into its function form first (enterArray).
LinkError GetState::readSize(LinkStream& in) {
    // Reads only once: in any later phase the size is already known, so repeated calls by getters
    // do nothing.
    if (m_phase != kFresh) return 0;
    if (isCountToken(m_type)) {
        // A synthetic function built from an array's shape already has its count in m_argCount, so
        // nothing is read from the wire for it.
        int64_t n = m_argCount;
        if (!m_synthetic)
            if (const LinkError rc = readCount(in, n)) return rc;
        m_argCount = n;
        // The token owes its head plus n arguments: a function of count 2 adds 3.
        m_owed += 1 + n;
        // Count tokens have no data bytes, so type() finishes them at once and moves on to the
        // head.
        m_remaining = 0;
        if (m_type == wire::kArray) {
            m_rawArrayData = true;
            m_rawArrayLeaves = n;
        }
    } else if (isNumberCode(m_type)) {
        m_remaining = numberSize(m_type);
    } else {
        // For text and other tokens the count field is the payload's byte length.
        if (const LinkError rc = readCount(in, m_remaining)) return rc;
    }
    m_size = m_remaining;
    m_phase = kSized;
    return 0;
}

// Reads what follows an `A` type byte in the mapped view. That is the leaf count, a `D`, the
// shape's byte length, the shape bytes and a terminator. The shape is then parsed into per-level
// dimensions and head symbols.
LinkError GetState::readArrayFrame(LinkStream& in) {
    int64_t leaves = 0;
    if (const LinkError rc = readCount(in, leaves)) return rc;
    uint8_t b;
    if (const LinkError rc = readByte(in, b)) return rc;
    if (b != wire::kArrayData) return QKERR_INCONSISTENT_DATA;
    if (const LinkError rc = readCount(in, m_remaining)) return rc;
    ByteVector shape(PairAllocator<uint8_t>{m_memory});
    // readBounded also counts down m_remaining, which ends at zero once the shape is in.
    if (const LinkError rc = readBounded(in, m_remaining, shape)) return rc;
    if (const LinkError rc = readTerminator(in)) return rc;

    // The shape: per level `F`, the dimension, the head symbol; then `.`.
    m_arrayDims.clear();
    m_arrayHeads.clear();
    const uint8_t* p = shape.data();
    const uint8_t* end = p + shape.size();
    int64_t product = 1;
    // Each level is an `F`, its dimension as a count, the head's type byte, the head's length, its
    // characters and a terminator.
    while (p < end && *p == wire::kFunction) {
        ++p;
        int64_t dim = 0;
        int64_t length = 0;
        if (!wire::parseCount(p, end, dim) || p >= end) return QKERR_INCONSISTENT_DATA;
        // The head symbol as the writer's text encoder wrote it: a `#` token, or `Y` toward a
        // peer that reads the plain form only.
        const uint8_t headType = *p++;
        // The check length >= end - p keeps p[length], the head's terminator, inside the shape.
        if ((headType != wire::kSymbol && headType != wire::kPlainSymbol) ||
            !wire::parseCount(p, end, length) || length >= end - p ||
            !wire::isTerminator(p[length]))
            return QKERR_INCONSISTENT_DATA;
        TextToken head(m_memory);
        head.characters.assign(p, p + length);
        if (headType == wire::kPlainSymbol)
            head.takePlain(false);
        else if (const LinkError rc = head.parseWire())
            return rc;
        // Steps past the head's characters and its terminator.
        p += length + 1;
        // The dimensions' product must equal the leaf count: dimensions 2 and 3 need 6 leaves. The
        // limit is checked at each level.
        product *= dim;
        if (product > wire::kMaxCount) return QKERR_INCONSISTENT_DATA;
        m_arrayDims.push_back(dim);
        m_arrayHeads.push_back(std::move(head));
    }
    // At least one level is needed, and the shape must end in exactly one kShapeEnd byte.
    if (m_arrayDims.empty() || p + 1 != end || *p != wire::kShapeEnd || product != leaves)
        return QKERR_INCONSISTENT_DATA;
    // m_arrayLeft becomes a stack holding the children still due at each open level. It starts
    // empty, and nextArrayToken pushes one entry per function it opens.
    m_arrayLeft.clear();
    m_arrayNext = kArrayFunction;
    m_arrayActive = true;
    return 0;
}

// Turns the undecided array token in hand into its function form: reads the frame and makes the
// outermost function the token in hand (the owed count took the array's one when `A` was read).
LinkError GetState::enterArray(LinkStream& in) {
    if (const LinkError rc = readArrayFrame(in)) return rc;
    return nextArrayToken();
}

// Alternates between a function for the next level, whose count is that level's dimension, and
// that function's head symbol. For dimensions {2,3} the order is F(2), head 0, F(3), head 1, three
// leaves, F(3), head 1, three leaves.
LinkError GetState::nextArrayToken() {
    m_remaining = -1;
    if (m_arrayNext == kArrayFunction) {
        // The stack's depth is the index of the level being opened.
        const int64_t dim = m_arrayDims[m_arrayLeft.size()];
        m_type = wire::kFunction;
        m_synthetic = true;
        m_argCount = dim;
        m_arrayLeft.push_back(dim);
        m_arrayNext = kArrayHead;
        m_phase = kFresh;
        return 0;
    }
    // The head of the innermost open level is made the held token, with no wire bytes left to
    // read.
    m_text = m_arrayHeads[m_arrayLeft.size() - 1];
    m_type = m_text.encoding == 0 ? wire::kPlainSymbol : wire::kSymbol;
    m_size = m_remaining = 0;
    m_phase = kHeld;
    // A function of dimension 0 has no arguments, so it closes right after its head and counts as
    // one child done for the level above.
    if (m_arrayLeft.back() == 0) {
        m_arrayLeft.pop_back();
        arrayChildDone();
    } else {
        // After a head comes a leaf when the innermost level is open, else the next level's
        // function.
        m_arrayNext = m_arrayLeft.size() == m_arrayDims.size() ? kArrayLeaf : kArrayFunction;
    }
    return 0;
}

// Counts one child done at the innermost open level. If that level still has children, the next
// token is chosen by depth. If not, the level is closed and counted as a child of its parent,
// repeating upward. When the stack empties, the array is done. For dimensions {2,3}, the third
// leaf closes the inner level and leaves the outer at 1, so the next token is kArrayFunction.
void GetState::arrayChildDone() {
    while (!m_arrayLeft.empty()) {
        if (--m_arrayLeft.back() > 0) {
            m_arrayNext = m_arrayLeft.size() == m_arrayDims.size() ? kArrayLeaf : kArrayFunction;
            return;
        }
        m_arrayLeft.pop_back();
    }
    m_arrayActive = false;
}

// Discards the rest of the payload in pieces of at most 128 bytes.
LinkError GetState::skipRemaining(LinkStream& in) {
    uint8_t scratch[128];
    while (m_remaining > 0) {
        const auto piece = static_cast<std::size_t>(std::min<int64_t>(m_remaining, sizeof scratch));
        const std::size_t got = in.getBytes(scratch, piece);
        m_remaining -= static_cast<int64_t>(got);
        // A short read returns the stream's error, or QKERR_INCONSISTENT_DATA when the stream
        // reports none.
        if (got < piece) return in.lastError() ? in.lastError() : QKERR_INCONSISTENT_DATA;
    }
    return 0;
}

// Completes the token in hand from whatever phase it is in, reading off any payload bytes and the
// terminator, and then releases it.
LinkError GetState::finish(LinkStream& in, View view) {
    switch (m_phase) {
    case kIdle:
        // Skipping on past a token that its last piece completed (QKNewPacket) ends the time
        // in which a further piece is empty.
        m_endedByPiece = false;
        return 0;
    case kFresh:
        // In the mapped view an undecided array is first turned into its outermost function, so
        // the count read next is that function's dimension.
        if (m_type == wire::kArray && view == View::kMapped)
            if (const LinkError rc = enterArray(in)) return rc;
        if (const LinkError rc = readSize(in)) return rc;
        [[fallthrough]];
    case kSized:
        if (const LinkError rc = skipRemaining(in)) return rc;
        if (isTokenWithTerminator())
            if (const LinkError rc = readTerminator(in)) return rc;
        break;
    // Held and counted payloads were taken off the wire with their terminator already.
    case kHeld:
    case kCounted:
        break;
    }
    release();
    return 0;
}

// The token is released, but the flag stays set, so getData gives nothing more until finish in the
// idle phase clears it.
void GetState::endByLastPiece() {
    release();
    m_endedByPiece = true;
}

void GetState::release() {
    m_phase = kIdle;
    m_endedByPiece = false;
    m_heldNumber = false;
    m_heldTaken = 0;
    m_text.characters.clear();
    m_counted.clear();
    m_countedPos = 0;
}

// With advance set, the token in hand is finished first. A sized token with no bytes left is
// finished in any case, and an idle state then reads the next type byte. The raw m_type is
// returned, not reportedRawType.
LinkError GetState::type(LinkStream& in, bool advance, uint8_t& rawType, View view) {
    if (advance) {
        if (const LinkError rc = finish(in, view)) return rc;
    }
    // A token whose data is all read is complete (a function token once its count is taken,
    // a token of no data bytes once they were counted): what is left of it, its terminator, is
    // taken and the next type byte read.
    if (m_phase == kSized && m_remaining == 0)
        if (const LinkError rc = finish(in, view)) return rc;
    if (m_phase == kIdle)
        if (const LinkError rc = readTypeByte(in)) return rc;
    rawType = m_type;
    return 0;
}

// Only for function and array tokens not yet held or counted. The token is released after its
// count is taken, so the next type call reads the head.
LinkError GetState::argCount(LinkStream& in, int64_t& count, View view) {
    if (m_phase == kIdle) {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
    }
    if (!isCountToken(m_type) || m_phase == kHeld || m_phase == kCounted) return QKERR_GET_SEQUENCE;
    if (m_type == wire::kArray && view == View::kMapped)
        if (const LinkError rc = enterArray(in)) return rc;
    if (const LinkError rc = readSize(in)) return rc;
    count = m_argCount;
    release();
    return 0;
}

// Appends count bytes to out and counts them off m_remaining as well. It grows in 65536-byte
// steps, and on a short read it trims out to what arrived.
LinkError GetState::readBounded(LinkStream& in, int64_t count, ByteVector& out) {
    // Grows with what arrives, never by what the peer announces.
    constexpr int64_t kStep = 1 << 16;
    while (count > 0) {
        const auto piece = static_cast<std::size_t>(std::min(count, kStep));
        const std::size_t at = out.size();
        out.resize(at + piece);
        const std::size_t got = in.getBytes(out.data() + at, piece);
        m_remaining -= static_cast<int64_t>(got);
        count -= static_cast<int64_t>(got);
        if (got < piece) {
            out.resize(at + got);
            return in.lastError() ? in.lastError() : QKERR_INCONSISTENT_DATA;
        }
    }
    return 0;
}

// Reads the whole text payload into m_text: plain forms are taken as they are, other forms are
// parsed from their wire layout.
LinkError GetState::holdTextPayload(LinkStream& in) {
    TextToken& t = m_text;
    t.characters.clear();
    if (wire::isPlainTextType(m_type)) {
        // Plain form: the bytes themselves; numbers in it are number text.
        const bool number = m_type == wire::kPlainInteger || m_type == wire::kPlainReal;
        if (const LinkError rc = readBounded(in, m_remaining, t.characters)) return rc;
        t.takePlain(number);
        return 0;
    }
    if (const LinkError rc = readBounded(in, m_remaining, t.characters)) return rc;
    return t.parseWire();
}

// Fast path over bytes the stream already buffers. It applies only to a short-form length whose
// characters and terminator are all buffered and that parses: length 5 needs 7 bytes ready. It
// consumes length + 2 bytes. Otherwise it returns false with nothing consumed, and the caller
// reads the token the normal way.
bool GetState::holdTextInMemory(LinkStream& in) {
    std::size_t ready = 0;
    const uint8_t* p = in.readable(ready);
    if (ready == 0 || !(p[0] & 0x40)) return false;
    const std::size_t length = p[0] & 0x3F;
    if (ready < length + 2 || !wire::isTerminator(p[1 + length])) return false;
    if (m_text.parseWire(p + 1, length) != 0) return false;
    in.consume(length + 2);
    m_size = static_cast<int64_t>(length);
    m_remaining = 0;
    m_phase = kHeld;
    return true;
}

// Fast path that reads an `F` with a short count and a `#` head with a short length from buffered
// bytes in one step. It is tried only when idle, outside runs and arrays. It consumes length + 5
// bytes: a head of length 3 uses 8. The head is left as the held token.
bool GetState::takeFunctionHead(LinkStream& in, int64_t& count) {
    if (m_phase != kIdle || m_runLeft != 0 || m_arrayActive || m_rawArrayData ||
        m_rawArrayLeaves != 0)
        return false;
    std::size_t ready = 0;
    const uint8_t* p = in.readable(ready);
    if (ready < 4 || p[0] != wire::kFunction || !(p[1] & 0x40) || p[2] != wire::kSymbol ||
        !(p[3] & 0x40))
        return false;
    const std::size_t length = p[3] & 0x3F;
    if (ready < length + 5 || !wire::isTerminator(p[4 + length])) return false;
    if (m_text.parseWire(p + 4, length) != 0) return false;
    in.consume(length + 5);
    count = p[1] & 0x3F;
    m_argCount = count;
    // The function token takes one expression and owes its head and arguments; the head, read
    // at once, takes one of them.
    m_owed = std::max<int64_t>(m_owed, 1) - 1 + count;
    m_type = wire::kSymbol;
    m_size = static_cast<int64_t>(length);
    m_remaining = 0;
    m_synthetic = false;
    m_phase = kHeld;
    return true;
}

// Reads the token's whole payload into memory, binary numbers into m_number and text into m_text.
// A token already held may be asked for again only while none of its raw bytes were taken.
LinkError GetState::hold(LinkStream& in) {
    if (m_phase == kHeld) return m_heldTaken == 0 ? 0 : QKERR_GET_SEQUENCE;
    if (m_phase == kCounted) return 0;
    if (m_phase == kIdle) {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
    }
    if (m_phase == kFresh && wire::isTextType(m_type) && holdTextInMemory(in)) return 0;
    if (const LinkError rc = readSize(in)) return rc;
    // Once raw bytes of it were taken, a token can no longer be read whole.
    if (m_remaining != m_size) return QKERR_GET_SEQUENCE;
    if (isNumberCode(m_type)) {
        const std::size_t size = static_cast<std::size_t>(m_remaining);
        // The number's own bytes, whose size readSize took from numberSize.
        if (in.getBytes(m_number, size) < size)
            return in.lastError() ? in.lastError() : QKERR_INCONSISTENT_DATA;
        m_remaining = 0;
        m_heldNumber = true;
    } else if (wire::isTextType(m_type) || wire::isPlainTextType(m_type)) {
        if (const LinkError rc = holdTextPayload(in)) return rc;
    } else {
        // Count and pass-through tokens have no payload that can be held.
        return QKERR_GET_SEQUENCE;
    }
    if (isTokenWithTerminator())
        if (const LinkError rc = readTerminator(in)) return rc;
    m_phase = kHeld;
    return 0;
}

// Holds the token as text. With symbolOnly, anything but a symbol is QKERR_GET_SEQUENCE. A binary
// number is turned into digits by the converter and stored as 'B'-encoded text.
LinkError GetState::holdText(LinkStream& in, bool symbolOnly, const TextToken*& text) {
    if (m_phase == kIdle) {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
    }
    const bool textual =
        wire::isTextType(m_type) || wire::isPlainTextType(m_type) || isNumberCode(m_type);
    if (!textual) return QKERR_GET_SEQUENCE;
    if (symbolOnly && m_type != wire::kSymbol && m_type != wire::kPlainSymbol)
        return QKERR_GET_SEQUENCE;
    if (const LinkError rc = hold(in)) return rc;
    // Once m_text has characters, later calls reuse them instead of converting again.
    if (m_heldNumber && m_text.characters.empty()) {
        char digits[64];
        std::size_t length = 0;
        if (!m_converter) return QKERR_INCONSISTENT_DATA;
        if (const LinkError rc = m_converter->toText(m_type, m_number, digits, length)) return rc;
        m_text.encoding = 'B';
        m_text.identifier = wire::kTextIdentifier;
        m_text.count = static_cast<int64_t>(length);
        m_text.characters.assign(digits, digits + length);
    }
    text = &m_text;
    return 0;
}

// Bulk copies up to `most` numbers of a packed run of `code` straight into out. It works only
// between run elements, in the idle phase, and with a converter present. Where it does not apply
// it returns success with taken 0, and the caller reads one number at a time.
LinkError GetState::takeRun(LinkStream& in, uint8_t code, uint8_t* out, int64_t most,
                            int64_t& taken) {
    taken = 0;
    if (m_phase != kIdle || m_runLeft <= 0 || m_runCode != code || m_rawArrayData ||
        m_rawArrayLeaves != 0 || !m_converter)
        return 0;
    int64_t n = std::min(most, m_runLeft);
    if (m_arrayActive) {
        if (m_arrayNext != kArrayLeaf || m_arrayLeft.empty()) return 0;
        // Inside a mapped array the copy stops at the innermost level's leaves still due.
        n = std::min(n, m_arrayLeft.back());
    }
    if (n <= 0) return 0;
    const int size = numberSize(code);
    // For 4 numbers of size 8 this reads 32 bytes.
    const auto bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(size);
    const std::size_t got = in.getBytes(out, bytes);
    if (got < bytes) return in.lastError() ? in.lastError() : QKERR_INCONSISTENT_DATA;
    m_runLeft -= n;
    // Each number taken is one owed expression.
    m_owed = std::max<int64_t>(m_owed - n, 0);
    if (m_arrayActive) {
        // Takes off n - 1 here and lets arrayChildDone take the last one, so the level advances
        // when it reaches zero: 5 due with n 5 gives 1, then 0, and the level closes.
        m_arrayLeft.back() -= n - 1;
        arrayChildDone();
    }
    // The phase stays idle; these fields only describe the last number copied.
    m_type = code;
    m_size = size;
    m_remaining = 0;
    m_synthetic = false;
    taken = n;
    // The run's terminator follows its last number.
    return m_runLeft == 0 ? readTerminator(in) : LinkError{};
}

bool GetState::converts(uint8_t code) const {
    return m_converter && m_converter->converts(code);
}

// Gets one number as `code`. A binary number of the same code is copied, one of another code goes
// through convertValues, and number text is made 8-bit with '?' for unmappable characters and
// parsed by fromText. The token is released only on success; on failure it stays held.
LinkError GetState::getNumberSlow(LinkStream& in, uint8_t code, void* out) {
    if (m_phase == kIdle) {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
    }
    const bool textual = m_type == wire::kRealText || m_type == wire::kIntegerText ||
                         m_type == wire::kPlainInteger || m_type == wire::kPlainReal;
    if (!isNumberCode(m_type) && !textual) return QKERR_GET_SEQUENCE;
    if (!m_converter) return QKERR_UNKNOWN;
    if (const LinkError rc = hold(in)) return rc;
    LinkError rc;
    if (m_heldNumber) {
        int32_t count = 1;
        if (m_type == code) {
            wire::copyNumberBytes(out, m_number, numberSize(code));
            rc = 0;
        } else {
            rc = m_converter->convertValues(m_type, m_number, code, out, count);
        }
    } else {
        ByteVector text(PairAllocator<uint8_t>{m_memory});
        m_text.to8Bit(text, '?');
        std::size_t used = 0;
        const uint8_t textType =
            wire::isPlainTextType(m_type) ? wire::textTypeOfPlain(m_type) : m_type;
        rc = m_converter->fromText(textType, reinterpret_cast<const char*>(text.data()),
                                   text.size(), code, out, used);
    }
    if (rc == 0) release();
    return rc;
}

namespace {

// Bytes of the 7-bit character at p (p < end); a backslash that starts no escape is one byte.
std::size_t characterLength(const uint8_t* p, const uint8_t* end) {
    const uint8_t* q = p;
    if (decodeCharacter(q, end) == kBadCharacter) return 1;
    return static_cast<std::size_t>(q - p);
}

} // namespace

// Converts the held text to `width` and keeps it in m_counted for takeCharacters and getData.
// Asking again with the same width does nothing; asking with another width is QKERR_GET_SEQUENCE.
LinkError GetState::countText(LinkStream& in, TextSource::Width width, uint8_t replacement) {
    if (m_phase == kCounted) return width == m_countedWidth ? 0 : QKERR_GET_SEQUENCE;
    const TextToken* text = nullptr;
    if (const LinkError rc = holdText(in, false, text)) return rc;
    m_counted.clear();
    m_countedPos = 0;
    text->convert(m_counted, width, replacement);
    // 7-bit text is counted when first asked for; an escape takes several bytes.
    m_countedLeft = width == TextSource::k7Bit   ? -1
                    : width == TextSource::k8Bit ? static_cast<int64_t>(m_counted.size())
                                                 : static_cast<int64_t>(m_counted.size() / 2);
    m_countedWidth = width;
    m_phase = kCounted;
    return 0;
}

// In 7-bit text only whole characters are copied, so an escape is never split, and capacity and
// units are in bytes. In other widths min(capacity, left) characters are copied, with units equal
// to characters. For 16-bit text with 10 characters left and capacity 4, 8 bytes are copied and 6
// characters are left.
LinkError GetState::takeCharacters(void* out, int64_t capacity, int64_t& units, int64_t& characters,
                                   int64_t& left) {
    const uint8_t* from = m_counted.data() + m_countedPos;
    const uint8_t* end = m_counted.data() + m_counted.size();
    std::size_t bytes = 0;
    if (m_countedWidth == TextSource::k7Bit) {
        // The first call after countText, or after getData took raw bytes, counts the 7-bit
        // characters still unread.
        if (m_countedLeft < 0) {
            m_countedLeft = 0;
            for (const uint8_t* p = from; p < end; p += characterLength(p, end))
                ++m_countedLeft;
        }
        characters = 0;
        for (const uint8_t* p = from; p < end;) {
            const std::size_t length = characterLength(p, end);
            if (static_cast<int64_t>(bytes + length) > capacity) break;
            bytes += length;
            p += length;
            ++characters;
        }
        units = static_cast<int64_t>(bytes);
    } else {
        const std::size_t unit = m_countedWidth == TextSource::k16Bit ? 2 : 1;
        characters = std::min<int64_t>(std::max<int64_t>(capacity, 0), m_countedLeft);
        units = characters;
        bytes = static_cast<std::size_t>(characters) * unit;
    }
    left = m_countedLeft - characters;
    // A reading loop must see either progress or a failure, never a success that gives nothing.
    if (characters == 0 && left > 0) return QKERR_NO_ROOM;
    if (bytes > 0) std::memcpy(out, from, bytes);
    m_countedPos += bytes;
    m_countedLeft = left;
    // Taking the last piece ends the token.
    if (m_countedPos == m_counted.size()) endByLastPiece();
    return 0;
}

// Counts the 7-bit bytes still unread, with replacement 0.
LinkError GetState::bytesToGet(LinkStream& in, int64_t& count) {
    if (const LinkError rc = countText(in, TextSource::k7Bit, 0)) return rc;
    count = static_cast<int64_t>(m_counted.size() - m_countedPos);
    return 0;
}

// Reports how many data bytes are left: counted text's bytes, a held token's wire bytes not yet
// taken, or the unread payload of a sized token. Count tokens have no data bytes.
LinkError GetState::rawBytesToGet(LinkStream& in, int64_t& count) {
    if (m_phase == kIdle) {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
    }
    if (m_phase == kCounted) return bytesToGet(in, count);
    if (m_phase == kHeld) {
        count = static_cast<int64_t>(heldWireSize() - m_heldTaken);
        return 0;
    }
    if (isCountToken(m_type)) return QKERR_GET_SEQUENCE;
    if (const LinkError rc = readSize(in)) return rc;
    count = m_remaining;
    return 0;
}

// A held token's wire bytes: a binary number's own bytes (even when a text getter made text of
// it), else the text header and characters (just the characters for the plain form).
std::size_t GetState::heldWireSize() const {
    if (m_heldNumber) return static_cast<std::size_t>(numberSize(m_type));
    return m_text.headerSize + m_text.characters.size();
}

// Copies n bytes starting at `from` out of the held token's wire form: a binary number's bytes, or
// the text header followed by the characters, where `from` may begin inside the header.
void GetState::copyHeldWire(uint8_t* out, std::size_t from, std::size_t n) const {
    if (m_heldNumber) {
        std::memcpy(out, m_number + from, n);
        return;
    }
    for (; n > 0 && from < m_text.headerSize; --n)
        *out++ = m_text.header[from++];
    if (n > 0) std::memcpy(out, m_text.characters.data() + (from - m_text.headerSize), n);
}

// Copies up to capacity data bytes of the token in hand and returns how many came in copied.
LinkError GetState::getData(LinkStream& in, void* out, int64_t capacity, int64_t& copied,
                            View view) {
    copied = 0;
    if (capacity < 0) return QKERR_GET_SEQUENCE;
    // Once the last piece ended the token, further calls give zero bytes until the next type call
    // moves on.
    if (endedByPiece()) return 0;
    if (m_phase == kCounted) {
        if (m_countedWidth != TextSource::k7Bit) return QKERR_GET_SEQUENCE;
        const auto n = static_cast<std::size_t>(
            std::min<int64_t>(capacity, static_cast<int64_t>(m_counted.size() - m_countedPos)));
        if (n > 0) std::memcpy(out, m_counted.data() + m_countedPos, n);
        m_countedPos += n;
        m_countedLeft = -1; // bytes taken need not end at a character
        copied = static_cast<int64_t>(n);
        if (m_countedPos == m_counted.size()) endByLastPiece();
        return 0;
    }
    if (m_phase == kIdle) {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
    }
    // The raw view of a held token gives its wire bytes, header included.
    if (m_phase == kHeld && view == View::kRaw) {
        const std::size_t n =
            std::min(static_cast<std::size_t>(capacity), heldWireSize() - m_heldTaken);
        copyHeldWire(static_cast<uint8_t*>(out), m_heldTaken, n);
        m_heldTaken += n;
        copied = static_cast<int64_t>(n);
        if (m_heldTaken == heldWireSize()) endByLastPiece();
        return 0;
    }
    if (m_phase == kHeld || isCountToken(m_type)) return QKERR_GET_SEQUENCE;
    if (const LinkError rc = readSize(in)) return rc;
    // Bytes not held in memory are read straight off the wire.
    const auto n = static_cast<std::size_t>(std::min(capacity, m_remaining));
    const std::size_t got = in.getBytes(out, n);
    m_remaining -= static_cast<int64_t>(got);
    copied = static_cast<int64_t>(got);
    if (got < n) return in.lastError() ? in.lastError() : QKERR_INCONSISTENT_DATA;
    // The last piece also reads the terminator, then the token ends.
    if (m_remaining == 0) {
        if (isTokenWithTerminator())
            if (const LinkError rc = readTerminator(in)) return rc;
        endByLastPiece();
    }
    return 0;
}

// Finishes the token in hand, then reads and finishes tokens until no more than `keep` expressions
// are owed; keep 0 skips the rest of the packet.
LinkError GetState::skipUntilOwed(LinkStream& in, int64_t keep) {
    if (const LinkError rc = finish(in, View::kMapped)) return rc;
    while (m_owed > keep) {
        uint8_t t;
        if (const LinkError rc = type(in, true, t)) return rc;
        if (const LinkError rc = finish(in, View::kMapped)) return rc;
    }
    return 0;
}

// Skips one whole expression, nested arguments included, until the owed count falls to what
// owedAfterNext gave. The do-while reads at least one token even when nothing is owed.
LinkError GetState::skipExpression(LinkStream& in) {
    const int64_t done = owedAfterNext();
    do {
        uint8_t t;
        if (const LinkError rc = type(in, false, t)) return rc;
        if (const LinkError rc = finish(in, View::kMapped)) return rc;
    } while (m_owed > done);
    return 0;
}

// A token in progress or a run with numbers left counts as ready. Otherwise buffered bytes are
// peeked. With nothing buffered the answer is false. Separators are consumed while nothing is
// owed. Any other byte, or a separator while something is owed, is left for a read.
LinkError GetState::ready(LinkStream& in, bool& answer) {
    answer = true;
    if (m_phase != kIdle || m_runLeft > 0) return 0;
    for (;;) {
        const int b = in.peekByte();
        if (b == LinkStream::kNothingReady) {
            answer = false;
            return 0;
        }
        if (b == LinkStream::kFailed) return in.lastError();
        const bool separator =
            wire::isTerminator(static_cast<unsigned>(b)) || b == wire::kEndOfPacket;
        uint8_t consumed;
        if (b == wire::kEndOfPacket && m_owed > 0) {
            // The packet ends short here: taken as a read would take it.
            if (const LinkError rc = in.getByte(consumed)) return rc;
            return endPacketEarly();
        }
        if (!separator || m_owed > 0) return 0;
        if (const LinkError rc = in.getByte(consumed)) return rc;
    }
}

} // namespace corvinet
