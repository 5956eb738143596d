/*
 * Keeps the put side of a link. A phase (idle, type announced, counted data, gathering text)
 * together with the announced type decides which puts may follow, and every put writes its wire
 * bytes to a LinkStream. Most puts first pass announce(), which moves the state to the
 * announced-type phase; the writers then leave it idle or in data. Numbers go in binary where the
 * constructor's per-code size table allows, otherwise as converter-made text. Text arrives whole,
 * in counted byte runs or in pieces; the last two are gathered and encoded once complete.
 */
#include "PutState.h"

#include "LinkStream.h"
#include "NumberCodes.h"
#include "NumberConverter.h"
#include "NumberText.h"
#include "TextToken.h"
#include "TokenBytes.h"

#include <cstring>

namespace corvinet {
namespace {

bool textTypeContinues(uint8_t current) {
    return wire::isTextType(current);
}

} // namespace

// Compact counts are written only when the caller allows them and the peer decodes them.
LinkError PutState::writeCount(LinkStream& out, int64_t n, bool compactAllowed) {
    uint8_t field[21];
    const bool compact = compactAllowed && (m_peer.decoders & kDecodeCompactCounts) != 0;
    const uint8_t* end = wire::writeCount(field, n, compact);
    return out.putBytes(field, static_cast<std::size_t>(end - field));
}

LinkError PutState::announce(uint8_t type) {
    switch (m_phase) {
    case kIdle:
        break;
    case kTypeSet:
        // After an announced type, only the same type or a string after a text type may follow. A
        // number whose text type was announced is refused here, because putNumber handles that
        // case without announcing.
        if (type == m_type) return 0;
        if (isNumberCode(type) && textTypeOf(type) == m_type) return QKERR_PUT_SEQUENCE;
        if (type == wire::kString && textTypeContinues(m_type)) return 0;
        return QKERR_PUT_SEQUENCE;
    case kData:
        // Raw bytes still owed block a new token; a counted header with m_pending −1 does not.
        if (m_pending > 0) return QKERR_PUT_SEQUENCE;
        break;
    case kGathering:
        return QKERR_PUT_SEQUENCE;
    }
    m_phase = kTypeSet;
    m_type = type;
    m_pending = -1;
    return 0;
}

LinkError PutState::finish() {
    // Idle, or data with nothing owed, counts as finished; an announced type with nothing written
    // is a sequence error, and unfinished gathered text gives QKERR_DESTROYED.
    switch (m_phase) {
    case kIdle:
        return 0;
    case kData:
        if (m_pending > 0) return QKERR_PUT_SEQUENCE;
        m_phase = kIdle;
        return 0;
    case kTypeSet:
        return QKERR_PUT_SEQUENCE;
    case kGathering:
        break;
    }
    return QKERR_DESTROYED;
}

LinkError PutState::putArgCount(LinkStream& out, int64_t count) {
    // Only function, array and packed-run headers take a count, and only directly after their type
    // is announced.
    const bool counted =
        m_type == wire::kFunction || m_type == wire::kArray || m_type == wire::kPackedRun;
    if (m_phase != kTypeSet || !counted || count < 0 || count > wire::kMaxCount)
        return QKERR_PUT_SEQUENCE;
    uint8_t header[1 + 21];
    header[0] = m_type;
    const bool compact = (m_peer.decoders & kDecodeCompactCounts) != 0;
    const uint8_t* end = wire::writeCount(header + 1, count, compact);
    if (const LinkError rc = out.putBytes(header, static_cast<std::size_t>(end - header)))
        return rc;
    // Data phase with m_pending −1: the elements that follow are ordinary puts, which announce()
    // lets through.
    m_phase = kData;
    m_pending = -1;
    return 0;
}

LinkError PutState::putFunction(LinkStream& out, const char* head, int64_t count) {
    if (const LinkError rc = announce(wire::kFunction)) return rc;
    if (const LinkError rc = putArgCount(out, count)) return rc;
    if (!head) head = "List";
    return putText(out, wire::kSymbol, {TextSource::k7Bit, head, std::strlen(head)});
}

LinkError PutState::putText(LinkStream& out, uint8_t type, const TextSource& source) {
    if (const LinkError rc = announce(type)) return rc;
    if (const LinkError rc = TextEncoder(m_peer).write(out, m_type, source)) return rc;
    m_phase = kIdle;
    return 0;
}

PutState::PutState(AllocatorPair memory, const LinkFeatures& peer)
    : m_peer(peer), m_memory(memory), m_gathered(PairAllocator<uint8_t>(memory)) {
    // Only this build's number types go at all, however the peer reads others.
    for (unsigned c = 0x80; c <= 0xFF; ++c) {
        const auto code = static_cast<uint8_t>(c);
        const int size = wireSizeOf(peer.converter, code);
        const bool ours = peer.converter && peer.converter->converts(code);
        // Nonzero only when the converter converts the code, the peer's mask accepts it and its
        // size is known; a code the mask lacks gets 0 and always goes as text.
        m_binarySize[c & 0x7F] = ours && acceptsCode(peer.tokens, code) && size > 0 ? size : 0;
    }
}

LinkError PutState::putNumber(LinkStream& out, uint8_t code, const void* value) {
    // The common case, a number the peer takes in binary between whole tokens, goes straight
    // into the output buffer; it leaves the state as announcing and writing it would.
    const int binary = isNumberCode(code) ? m_binarySize[code & 0x7F] : 0;
    // Runs in exactly the phases in which announce() would accept the code.
    if (binary > 0 && (m_phase == kIdle || (m_phase == kData && m_pending <= 0))) {
        m_phase = kIdle;
        m_type = code;
        m_pending = -1;
        const auto length = static_cast<std::size_t>(binary) + 2;
        uint8_t token[1 + 16 + 1];
        // writable() may return null; the token is then built on the stack, sized for a 16-byte
        // value, and copied by putBytes.
        uint8_t* at = out.writable(length);
        uint8_t* w = at ? at : token;
        w[0] = code;
        wire::copyNumberBytes(w + 1, value, binary);
        w[1 + binary] = wire::kTerminator;
        if (!at) return out.putBytes(token, length);
        out.commit(at + length);
        return 0;
    }

    const NumberConverter* converter = m_peer.converter;
    if (!converter || !converter->converts(code)) return QKERR_BAD_TOKEN;
    // After QKPutNext with the code's text type the number goes as that text token; a code the
    // peer does not take in binary goes as text too. The text is made first, so that a value it
    // cannot carry fails before anything is announced.
    const bool continuesText = m_phase == kTypeSet && m_type == textTypeOf(code);
    const bool asText = continuesText || binary <= 0;
    char text[kMaxNumberText];
    std::size_t length = 0;
    if (asText)
        if (const LinkError rc = converter->toText(code, value, text, length)) return rc;
    if (!continuesText)
        if (const LinkError rc = announce(code)) return rc;
    if (!asText) {
        m_phase = kIdle;
        uint8_t token[1 + 16 + 1];
        token[0] = code;
        std::memcpy(token + 1, value, static_cast<std::size_t>(binary));
        token[1 + binary] = wire::kTerminator;
        return out.putBytes(token, static_cast<std::size_t>(binary) + 2);
    }
    if (!continuesText) m_type = textTypeOf(code);
    const TextSource source{TextSource::k8Bit, text, length};
    if (const LinkError rc = TextEncoder(m_peer).write(out, m_type, source)) return rc;
    m_phase = kIdle;
    return 0;
}

LinkError PutState::checkNumbers(uint8_t code, const void* values, int64_t count) const {
    const NumberConverter* converter = m_peer.converter;
    if (!converter || !converter->converts(code)) return QKERR_BAD_TOKEN;
    // Binary values need no text; otherwise one beyond-double extended value fails the whole array
    // before any byte is written.
    if (m_binarySize[code & 0x7F] > 0) return 0;
    return converter->hasText(code, values, count) ? 0 : QKERR_NUMBER_OVERFLOW;
}

LinkError PutState::putArrayForm(LinkStream& out, int64_t leaves, const ByteVector& shape) {
    if (const LinkError rc = announce(wire::kArray)) return rc;
    // Order: array marker, leaf count, array-data marker, shape length, shape bytes, terminator.
    if (const LinkError rc = out.putByte(wire::kArray)) return rc;
    if (const LinkError rc = writeCount(out, leaves)) return rc;
    if (const LinkError rc = out.putByte(wire::kArrayData)) return rc;
    if (const LinkError rc = writeCount(out, static_cast<int64_t>(shape.size()))) return rc;
    if (const LinkError rc = out.putBytes(shape.data(), shape.size())) return rc;
    if (const LinkError rc = out.putByte(wire::kTerminator)) return rc;
    m_phase = kIdle;
    return 0;
}

LinkError PutState::putLeaves(LinkStream& out, uint8_t code, int size, const uint8_t* data,
                              int64_t count) {
    // For 3 values of size 4, a packed run is the marker, count 3, the code, 12 bytes and a
    // terminator. Otherwise each value goes through putNumber, and count 0 writes nothing.
    const bool packed = (m_peer.decoders & kDecodePackedRuns) && acceptsCode(m_peer.tokens, code);
    if (packed && count > 0) {
        if (const LinkError rc = out.putByte(wire::kPackedRun)) return rc;
        if (const LinkError rc = writeCount(out, count)) return rc;
        if (const LinkError rc = out.putByte(code)) return rc;
        const auto bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(size);
        if (const LinkError rc = out.putBytes(data, bytes)) return rc;
        return out.putByte(wire::kTerminator);
    }
    for (int64_t i = 0; i < count; ++i, data += size)
        if (const LinkError rc = putNumber(out, code, data)) return rc;
    return 0;
}

LinkError PutState::putRawSize(LinkStream& out, int64_t size) {
    if (m_phase != kTypeSet || m_type == wire::kFunction || size < 0 || size > wire::kMaxCount)
        return QKERR_PUT_SEQUENCE;
    m_phase = kData;
    m_declared = size;
    m_pending = size;
    m_headerOut = false;
    // A zero size writes its header and terminator at once, since no data call will follow.
    return size == 0 ? putRawData(out, nullptr, 0) : 0;
}

LinkError PutState::putRawData(LinkStream& out, const void* bytes, int64_t count) {
    if (m_phase != kData || m_type == wire::kFunction || m_pending < 0 || count < 0)
        return QKERR_PUT_SEQUENCE;
    if (count > m_pending) return QKERR_TOO_MUCH_DATA;
    if (!m_headerOut) {
        m_headerOut = true;
        if (const LinkError rc = out.putByte(m_type)) return rc;
        // The plain form's length is always decimal, as its oldest readers expect.
        if (!isNumberCode(m_type))
            if (const LinkError rc = writeCount(out, m_declared, !wire::isPlainTextType(m_type)))
                return rc;
    }
    if (count > 0)
        if (const LinkError rc = out.putBytes(bytes, static_cast<std::size_t>(count))) return rc;
    m_pending -= count;
    // Declared 5 and written as 2 then 3 gives the header, 5 bytes and a terminator.
    if (m_pending == 0) {
        m_pending = -1;
        m_headerOut = false;
        return out.putByte(wire::kTerminator);
    }
    return 0;
}

LinkError PutState::beginGathering(TextSource::Width width, int64_t expectedBytes) {
    // m_pending −1 marks piece mode; a byte count marks counted mode, which ends when that many
    // bytes have arrived.
    if (m_phase != kTypeSet || !wire::isTextType(m_type)) return QKERR_PUT_SEQUENCE;
    m_phase = kGathering;
    m_width = width;
    m_pending = expectedBytes;
    m_gathered.clear();
    return 0;
}

LinkError PutState::declareTextSize(int64_t bytes) {
    if (bytes < 0 || bytes > wire::kMaxCount) return QKERR_PUT_SEQUENCE;
    return beginGathering(TextSource::k7Bit, bytes);
}

LinkError PutState::putTextData(LinkStream& out, const void* bytes, int64_t count) {
    if (m_phase != kGathering || m_pending < 0 || count < 0) return QKERR_PUT_SEQUENCE;
    // An overlong write is refused whole, with nothing appended.
    if (count > m_pending) return QKERR_TOO_MUCH_DATA;
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_gathered.insert(m_gathered.end(), p, p + count);
    m_pending -= count;
    return m_pending == 0 ? writeGathered(out) : 0;
}

LinkError PutState::putTextPiece(LinkStream& out, TextSource::Width width, const void* data,
                                 int64_t units, int64_t charactersLeft) {
    if (units < 0 || charactersLeft < 0) return QKERR_PUT_SEQUENCE;
    if (m_phase == kTypeSet) {
        if (const LinkError rc = beginGathering(width, -1)) return rc;
    } else if (m_phase != kGathering || m_pending >= 0 || m_width != width) {
        return QKERR_PUT_SEQUENCE;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    // 16-bit units take two bytes each, so 3 units append 6 bytes; charactersLeft 0 ends the text.
    const int64_t bytes = width == TextSource::k16Bit ? units * 2 : units;
    m_gathered.insert(m_gathered.end(), p, p + bytes);
    return charactersLeft == 0 ? writeGathered(out) : 0;
}

LinkError PutState::writeGathered(LinkStream& out) {
    const std::size_t units =
        m_width == TextSource::k16Bit ? m_gathered.size() / 2 : m_gathered.size();
    const TextSource source{m_width, m_gathered.data(), units};
    const LinkError rc = TextEncoder(m_peer).write(out, m_type, source, true);
    // The state resets even when encoding fails, so a failed text does not block later puts.
    m_gathered.clear();
    m_phase = kIdle;
    m_pending = -1;
    return rc;
}

LinkError PutState::endPacket(LinkStream& out) {
    // Any unfinished state gives QKERR_END_PACKET, and nothing is written.
    if (finish() != 0) return QKERR_END_PACKET;
    return out.putByte(wire::kEndOfPacket);
}

} // namespace corvinet
