/*
 * Keeps an array's shape and a count of leaves done, and moves number arrays over a link in both
 * directions. On the get side, readShape reads the nested function tokens down to the first leaf,
 * and peekLeafCode looks at the leaf's type. readLeaves then reads leaves in pieces, checking that
 * the function tokens opening each new row match the stored dimensions and heads. On the put side,
 * setShape or a copied shape is followed by writeFrame and then writeLeaves, so leaves must follow
 * the frame in order. LeafLayout converts between wire bytes and the caller's numbers, and the
 * free functions manage per-link states and whole-array puts.
 */
#include "ArrayState.h"

#include "GetState.h"
#include "Link.h"
#include "NumberCodes.h"
#include "NumberConverter.h"
#include "PutState.h"
#include "TokenBytes.h"

#include <algorithm>
#include <cstring>

namespace corvinet {
namespace {

// A byte sink that appends everything to a caller's vector. writeFrame uses it to build the
// array-form shape in memory before any of it goes onto the stream. putBytes never fails.
class VectorSink final : public ByteSink {
public:
    explicit VectorSink(ByteVector& out) : m_out(out) {}
    LinkError putBytes(const void* bytes, std::size_t count) override {
        const auto* p = static_cast<const uint8_t*>(bytes);
        m_out.insert(m_out.end(), p, p + count);
        return 0;
    }

private:
    ByteVector& m_out;
};

} // namespace

// Appends one level and keeps `leaves` as the product of all dimensions. The first level starts
// the product from 1 rather than from the reset `leaves` of 0, so dimensions {2,3} give 1*2 = 2
// and then 2*3 = 6. A negative dimension, or a product above wire::kMaxCount, returns `overflow`
// without adding the level.
LinkError ArrayState::addLevel(int64_t dimension, ByteVector head, int overflow) {
    if (dimension < 0) return overflow;
    const int64_t product = (dims.empty() ? 1 : leaves) * dimension;
    if (product > wire::kMaxCount) return overflow;
    leaves = product;
    dims.push_back(static_cast<int32_t>(dimension));
    // Zero terminator, so head() can hand the bytes out as C text; expectFunction pushes one too
    // before comparing.
    head.push_back(0);
    heads.push_back(std::move(head));
    return 0;
}

LinkError ArrayState::setShape(const int32_t* dimensions, const char* const* headNames,
                               int32_t depth) {
    // Resets first, so no level of an earlier shape survives; on a failure the state holds only
    // the levels added before the bad one.
    dims.clear();
    heads.clear();
    leaves = done = 0;
    if (!dimensions || depth < 1) return QKERR_PUT_SEQUENCE;
    for (int32_t i = 0; i < depth; ++i) {
        // A null array of heads, or a null entry in it, gives that level the head List.
        const char* name = headNames && headNames[i] ? headNames[i] : "List";
        ByteVector head(name, name + std::strlen(name), PairAllocator<uint8_t>(m_memory));
        if (const LinkError rc = addLevel(dimensions[i], std::move(head), QKERR_PUT_SEQUENCE))
            return rc;
    }
    return 0;
}

// Strips the trailing dimensions that `done` fills exactly, since each of those levels ends at
// this leaf and must be reopened. For dims {2,3,4}, done = 4 stops at level 2, so only the
// innermost function is reopened. done = 12 divides by 4 and then 3, and stops at level 1. Level 0
// is never reopened, because the outermost function is written once, in the frame. done = 0
// returns depth(), so callers' loops write nothing.
int32_t ArrayState::firstNewLevel() const {
    int64_t k = done;
    auto level = static_cast<int32_t>(dims.size());
    while (level > 1 && k % dims[static_cast<std::size_t>(level - 1)] == 0) {
        k /= dims[static_cast<std::size_t>(level - 1)];
        --level;
    }
    return done == 0 ? depth() : level;
}

// ---- Get side -------------------------------------------------------------------------------

LinkError ArrayState::readShape(LinkStream& in, GetState& get) {
    // Starts from an empty shape and leaf code, so nothing from an earlier read mixes in.
    dims.clear();
    heads.clear();
    leaves = done = 0;
    code = 0;
    for (;;) {
        uint8_t type = 0;
        if (const LinkError rc = get.type(in, false, type)) return rc;
        // A non-function ends the shape at the first leaf; before any level has been read, it
        // means the expression was no array.
        if (GetState::tokenCode(type) != QKTOK_FUNCTION)
            return dims.empty() ? QKERR_GET_SEQUENCE : 0;
        int64_t n = 0;
        if (const LinkError rc = get.argCount(in, n)) return rc;
        const TextToken* text = nullptr;
        if (const LinkError rc = get.holdText(in, true, text)) return rc;
        ByteVector head{PairAllocator<uint8_t>(m_memory)};
        text->to7Bit(head);
        get.release();
        if (const LinkError rc = addLevel(n, std::move(head), QKERR_INCONSISTENT_DATA)) return rc;
        // A zero dimension means no leaves and no deeper level, so the shape ends here even though
        // more empty functions follow.
        if (n == 0) break;
    }
    // No leaves: the empty functions that follow the first one are part of the array too.
    const int32_t empty = depth() - 1;
    // `units` counts the functions at the zero-dimension level, which is the product of the
    // dimensions above it. The first of them was read in the loop above. The rest are read now,
    // each after the functions of the enclosing levels it reopens. For dims {2,3,0}, units = 6: k
    // = 1 reads level 2 only, and k = 3 divides by 3 and reads levels 1 and 2.
    int64_t units = 1;
    for (int32_t level = 0; level < empty; ++level)
        units *= dims[static_cast<std::size_t>(level)];
    for (int64_t k = 1; k < units; ++k) {
        int64_t rest = k;
        int32_t first = empty;
        while (first > 1 && rest % dims[static_cast<std::size_t>(first - 1)] == 0)
            rest /= dims[static_cast<std::size_t>(--first)];
        for (int32_t level = first; level <= empty; ++level)
            if (const LinkError rc = expectFunction(in, get, level)) return rc;
    }
    return 0;
}

LinkError ArrayState::expectFunction(LinkStream& in, GetState& get, int32_t level) {
    uint8_t type = 0;
    if (const LinkError rc = get.type(in, false, type)) return rc;
    if (GetState::tokenCode(type) != QKTOK_FUNCTION) return QKERR_GET_SEQUENCE;
    int64_t n = 0;
    if (const LinkError rc = get.argCount(in, n)) return rc;
    // The argument count must equal the level's dimension; a ragged row makes the read fail.
    if (n != dims[static_cast<std::size_t>(level)]) return QKERR_GET_SEQUENCE;
    const TextToken* text = nullptr;
    if (const LinkError rc = get.holdText(in, true, text)) return rc;
    ByteVector head{PairAllocator<uint8_t>(m_memory)};
    text->to7Bit(head);
    // Terminated like the stored heads, so the two vectors compare byte for byte.
    head.push_back(0);
    get.release();
    return head == heads[static_cast<std::size_t>(level)] ? 0 : QKERR_GET_SEQUENCE;
}

LinkError ArrayState::peekLeafCode(LinkStream& in, GetState& get, uint8_t& leafCode) {
    leafCode = 0;
    // With no leaves left, whether from an empty array or because all were read, the code stays 0
    // and nothing is read.
    if (leavesLeft() <= 0) return 0;
    uint8_t type = 0;
    if (const LinkError rc = get.type(in, false, type)) return rc;
    // Binary numbers carry their own type code. Number text maps to the build's integer or double
    // code, and any other expression at a leaf is a sequence error.
    if (isNumberCode(type)) {
        leafCode = type;
    } else {
        const int token = GetState::tokenCode(type);
        if (token != QKTOK_INTEGER && token != QKTOK_REAL) return QKERR_GET_SEQUENCE;
        const NumberFunctionCodes& codes = buildNumberFunctionCodes();
        leafCode = token == QKTOK_REAL ? codes.getDouble : codes.getInteger;
    }
    return 0;
}

LinkError ArrayState::readLeaves(LinkStream& in, GetState& get, uint8_t leafCode, int size,
                                 uint8_t* out, int64_t count) {
    // Checked before anything is read, so an oversized request consumes nothing from the stream.
    if (count > leavesLeft()) return QKERR_GET_SEQUENCE;
    // `row` is the length of the innermost dimension, the run of leaves between function tokens.
    const int64_t row = dims.empty() ? 1 : dims.back();
    while (count > 0) {
        for (int32_t level = firstNewLevel(); level < depth(); ++level)
            if (const LinkError rc = expectFunction(in, get, level)) return rc;
        // Leaves of a packed run go in one move, up to the end of their row.
        int64_t taken = 0;
        // A run stops at the row end, where function tokens come before the next leaf. With row 3,
        // done 2 and count 3, rowLeft is 1 and one leaf is taken. Then done = 3 reopens level 1,
        // and the next run takes the remaining 2.
        const int64_t rowLeft = row - done % row;
        if (const LinkError rc = get.takeRun(in, leafCode, out, std::min(count, rowLeft), taken))
            return rc;
        // With no packed run at this point, one number is read on its own.
        if (taken == 0) {
            if (const LinkError rc = get.getNumber(in, leafCode, out)) return rc;
            taken = 1;
        }
        done += taken;
        count -= taken;
        // `out` moves by `size` bytes per leaf, the per-leaf width the caller passed.
        out += taken * size;
    }
    return 0;
}

// ---- Put side -------------------------------------------------------------------------------

LinkError ArrayState::writeFrame(LinkStream& out, PutState& put) {
    // Restarts the leaf count, so writing the frame again starts the leaves over.
    done = 0;
    // The form follows the peer's decoders, and writeLeaves reads arrayForm to decide whether rows
    // need function tokens.
    arrayForm = (put.peer().decoders & kDecodeArrays) != 0;
    if (!arrayForm) {
        // A leafless array is written whole now, since no writeLeaves call will add the rest.
        if (leaves == 0) return writeEmptyLevels(out, put, 0);
        // Only the path to the first leaf; writeLeaves adds the tokens that reopen later rows.
        for (int32_t level = 0; level < depth(); ++level)
            if (const LinkError rc = put.putFunction(out, head(level), dims[std::size_t(level)]))
                return rc;
        return 0;
    }
    // The shape: one function token per level, then the shape's end.
    ByteVector shape{PairAllocator<uint8_t>(m_memory)};
    VectorSink sink(shape);
    const TextEncoder encoder(put.peer());
    // Whether the peer reads compact counts decides how writeCount encodes each dimension.
    const bool compact = (put.peer().decoders & kDecodeCompactCounts) != 0;
    for (int32_t level = 0; level < depth(); ++level) {
        // Holds the function tag followed by the count that writeCount encodes; `end` points past
        // the last byte written.
        uint8_t field[22];
        field[0] = wire::kFunction;
        const uint8_t* end = wire::writeCount(field + 1, dims[std::size_t(level)], compact);
        if (const LinkError rc = sink.putBytes(field, static_cast<std::size_t>(end - field)))
            return rc;
        const char* name = head(level);
        const TextSource symbol{TextSource::k7Bit, name, std::strlen(name)};
        // Each head follows its level's count as a symbol encoded for the peer.
        if (const LinkError rc = encoder.write(sink, wire::kSymbol, symbol)) return rc;
    }
    shape.push_back(wire::kShapeEnd);
    // The shape bytes go out whole with the leaf total, and writeLeaves then sends the leaves
    // without any function tokens.
    return put.putArrayForm(out, leaves, shape);
}

// Writes every function of a leafless array, depth first. For dims {2,0}, that is the level-0
// function with 2, then two level-1 functions with 0. A zero dimension ends the recursion, because
// its loop runs no times.
LinkError ArrayState::writeEmptyLevels(LinkStream& out, PutState& put, int32_t level) {
    const int32_t dimension = dims[static_cast<std::size_t>(level)];
    if (const LinkError rc = put.putFunction(out, head(level), dimension)) return rc;
    if (level + 1 == depth()) return 0;
    for (int32_t i = 0; i < dimension; ++i)
        if (const LinkError rc = writeEmptyLevels(out, put, level + 1)) return rc;
    return 0;
}

LinkError ArrayState::writeLeaves(LinkStream& out, PutState& put, uint8_t leafCode, int size,
                                  const uint8_t* data, int64_t count) {
    // Checked before any token goes out.
    if (count > leavesLeft()) return QKERR_TOO_MUCH_DATA;
    while (count > 0) {
        int64_t n = count;
        // In the array form, the whole count goes in one putLeaves. Otherwise each pass writes the
        // reopened levels and at most the rest of the current row.
        if (!arrayForm) {
            for (int32_t level = firstNewLevel(); level < depth(); ++level)
                if (const LinkError rc =
                        put.putFunction(out, head(level), dims[std::size_t(level)]))
                    return rc;
            const int64_t row = dims.back();
            n = std::min(count, row - done % row);
        }
        if (const LinkError rc = put.putLeaves(out, leafCode, size, data, n)) return rc;
        data += n * size;
        done += n;
        count -= n;
    }
    return 0;
}

LeafLayout LeafLayout::of(QKLINK link, uint8_t code) {
    LeafLayout layout;
    // No link, or a code that is no number type, gives an all-zero layout, which callers reject by
    // its wireSize of 0.
    if (!link || !isNumberCode(code)) return layout;
    layout.code = code;
    // Negative sizes from the converter clamp to 0. Wire and native sizes match because the
    // caller's values lie as they travel.
    layout.wireSize = std::max(wireSizeOf(link->features.converter, code), 0);
    layout.nativeSize = static_cast<std::size_t>(layout.wireSize);
    return layout;
}

LeafLayout LeafLayout::longDoubles(QKLINK link) {
    // Starts from the build's long-double code; only the native side changes, since the caller
    // holds long doubles whatever the wire size.
    LeafLayout layout = of(link, buildNumberFunctionCodes().getLongDouble);
    layout.nativeSize = sizeof(long double);
    layout.longDouble = true;
    return layout;
}

void LeafLayout::toNative(const uint8_t* wire, void* native, int64_t count) const {
    auto* out = static_cast<uint8_t*>(native);
    if (!longDouble) {
        // Both sides have the same layout, so one copy moves every leaf.
        if (count > 0) std::memcpy(out, wire, static_cast<std::size_t>(count) * nativeSize);
        return;
    }
    // Each leaf converts on its own: the wire pointer steps by wireSize and the output by
    // sizeof(long double). memcpy moves the bytes without needing them aligned for the type.
    for (int64_t i = 0; i < count; ++i, wire += wireSize, out += nativeSize) {
        long double value;
        // Extended codes are decoded from their own form; any other long-double code carries a
        // double, which is widened.
        if (code == code::kExtended) {
            value = decodeLongDouble(wire);
        } else {
            double narrow;
            std::memcpy(&narrow, wire, sizeof narrow);
            value = narrow;
        }
        std::memcpy(out, &value, sizeof value);
    }
}

LinkError LeafLayout::toWire(const void* native, uint8_t* wire, int64_t count) const {
    const auto* in = static_cast<const uint8_t*>(native);
    if (!longDouble) {
        if (count > 0) std::memcpy(wire, in, static_cast<std::size_t>(count) * nativeSize);
        return 0;
    }
    for (int64_t i = 0; i < count; ++i, wire += wireSize, in += nativeSize) {
        long double value;
        std::memcpy(&value, in, sizeof value);
        if (code == code::kExtended) {
            encodeLongDouble(value, wire);
        } else {
            double narrow;
            // A value a double cannot hold stops the loop, with the earlier leaves already
            // written.
            if (!narrowToDouble(value, narrow)) return QKERR_NUMBER_OVERFLOW;
            std::memcpy(wire, &narrow, sizeof narrow);
        }
    }
    return 0;
}

QKArrayStateRecord* renewArrayState(QKLINK link, QKArrayStateRecord* QKLinkRecord::*slot) {
    // The old state is freed first, so handles to it stop matching the link.
    releaseArrayState(link, slot);
    // Built from the link environment's memory, and given that same memory for its vectors.
    link->*slot = link->linkEnv->memory.make<QKArrayStateRecord>(link->linkEnv->memory);
    return link->*slot;
}

void releaseArrayState(QKLINK link, QKArrayStateRecord* QKLinkRecord::*slot) {
    if (QKArrayStateRecord* state = link->*slot) {
        // Clears the marker that isLive checks before the memory is destroyed.
        state->valid = 0;
        link->linkEnv->memory.destroy(state);
        link->*slot = nullptr;
    }
    // Releasing the put side also forgets the handle its shape was copied from, so putSide stops
    // accepting it; this runs even when the slot was already empty.
    if (slot == &QKLinkRecord::putArray) link->putArraySource = nullptr;
}

LinkError putArray(LinkStream& out, PutState& put, uint8_t code, const void* data,
                   const int32_t* dims, const char* const* heads, int32_t depth) {
    const int size = wireSizeOf(put.peer().converter, code);
    if (size <= 0) return QKERR_BAD_TOKEN;
    // A local shape: it never becomes the link's put-side state, and it goes away on return.
    ArrayState shape(put.memory());
    if (const LinkError rc = shape.setShape(dims, heads, depth)) return rc;
    // Null data is allowed only for an array with no leaves.
    if (!data && shape.leaves > 0) return QKERR_PUT_SEQUENCE;
    // Every leaf is checked before the frame, so a bad number writes nothing.
    if (const LinkError rc = put.checkNumbers(code, data, shape.leaves)) return rc;
    if (const LinkError rc = shape.writeFrame(out, put)) return rc;
    return shape.writeLeaves(out, put, code, size, static_cast<const uint8_t*>(data), shape.leaves);
}

LinkError putList(LinkStream& out, PutState& put, uint8_t code, const void* data, int32_t count) {
    // A negative count, or null data with a positive count, is refused.
    if (count < 0 || (!data && count > 0)) return QKERR_PUT_SEQUENCE;
    // Lists of at least kListArrayThreshold leaves go through putArray as a one-level array headed
    // List, so a peer that reads the array form gets it. A list of 200 takes this path; a list of
    // 100 does not.
    if (count >= kListArrayThreshold) return putArray(out, put, code, data, &count, nullptr, 1);
    const int size = wireSizeOf(put.peer().converter, code);
    if (size <= 0) return QKERR_BAD_TOKEN;
    if (const LinkError rc = put.checkNumbers(code, data, count)) return rc;
    // Shorter lists are one function with a null head and the count, followed by the leaves.
    if (const LinkError rc = put.putFunction(out, nullptr, count)) return rc;
    return put.putLeaves(out, code, size, static_cast<const uint8_t*>(data), count);
}

} // namespace corvinet
