// The exported array-state functions: an array read or written a part at a time. The get side
// reads a shape into the link's get-side state and then its leaves in pieces; the put side
// writes a shape's frame (from its own state, or copied from any link's get-side state) and
// then the leaves in pieces, or copied from the link the shape came from.

#include "ArrayState.h"
#include "EngineGate.h"
#include "ExportGuard.h"
#include "NumberConverter.h"

#include <algorithm>
#include <cstring>

using namespace corvinet;

namespace {

// Bounds the stack buffers below, which hold kChunk leaves of up to 16 wire bytes each.
constexpr int64_t kChunk = 256; // leaves converted or copied at a time

// A state is live while it holds the marker that ArrayState sets and releaseArrayState clears.
bool isLive(QKARRAYSTATE state) {
    return state && state->valid == ArrayState::kValid;
}

// The link's get-side state, when `state` is it.
QKArrayStateRecord* getSide(QKLINK link, QKARRAYSTATE state) {
    // Only the exact current state is accepted; a handle from an earlier read that has since been
    // renewed no longer matches.
    return state && state == link->getArray && isLive(state) ? state : nullptr;
}

// The link's put-side state, when `state` is it or the state its shape was copied from.
QKArrayStateRecord* putSide(QKLINK link, QKARRAYSTATE state) {
    // Either handle accepted here yields the put-side copy, which is what gets advanced.
    if (!state || !link->putArray || !isLive(link->putArray)) return nullptr;
    return state == link->putArray || state == link->putArraySource ? link->putArray : nullptr;
}

// Clears the caller's handle first, so a failed read never leaves an old one. The previous
// get-side state is replaced before reading, so it is gone even if the read fails. The new state
// is handed out only after readShape and peekLeafCode both succeed.
LinkError readType(QKLINK link, GetState& get, QKARRAYSTATE* state, int32_t* depth, int32_t* code) {
    if (state) *state = nullptr;
    if (!state) return QKERR_GET_SEQUENCE;
    QKArrayStateRecord* made = renewArrayState(link, &QKLinkRecord::getArray);
    if (!made) return QKERR_OUT_OF_MEMORY;
    if (const LinkError rc = made->readShape(link->stream, get)) return rc;
    // The leaf code is looked at once, here, and kept in the state for QKGetArrayType0 and the
    // Data0 calls.
    if (const LinkError rc = made->peekLeafCode(link->stream, get, made->code)) return rc;
    *state = made;
    if (depth) *depth = made->depth();
    if (code) *code = made->code;
    return 0;
}

// Callers below treat a 0 result as failure and then take the link's error.
int32_t getType(QKLINK link, QKARRAYSTATE* state, int32_t* depth, int32_t* code) {
    return runGet(
        link, [&](GetState& get) -> LinkError { return readType(link, get, state, depth, code); });
}

// `count` leaves of the link's get-side state into `data`, laid out as `layout` says.
int32_t getData(QKLINK link, QKARRAYSTATE state, const LeafLayout& layout, void* data,
                int32_t count) {
    return runGet(link, [&](GetState& get) -> LinkError {
        QKArrayStateRecord* shape = getSide(link, state);
        // Every argument is checked, including whether the get side converts to the layout's code,
        // before any leaf is read.
        if (!shape || count < 0 || (!data && count > 0) || layout.wireSize <= 0 ||
            !get.converts(layout.code))
            return LinkError{QKERR_GET_SEQUENCE};
        // Too many leaves are refused up front, so a failing request consumes nothing.
        if (count > shape->leavesLeft()) return LinkError{QKERR_GET_SEQUENCE};
        auto* out = static_cast<uint8_t*>(data);
        // Wire bytes for one chunk; leaves are read into it and then laid out natively in `data`.
        uint8_t wire[kChunk * 16];
        // Works in chunks of kChunk, so a count of 600 goes as 256, 256 and 88. A failure in a
        // later chunk leaves the earlier chunks stored and counted as read.
        for (int64_t left = count; left > 0;) {
            const int64_t n = std::min(left, kChunk);
            if (const LinkError rc =
                    shape->readLeaves(link->stream, get, layout.code, layout.wireSize, wire, n))
                return rc;
            layout.toNative(wire, out, n);
            // The output moves by the native size, which for long doubles differs from the wire
            // size.
            out += static_cast<std::size_t>(n) * layout.nativeSize;
            left -= n;
        }
        return 0;
    });
}

// `count` leaves from `data`, laid out as `layout` says, onto the link's put-side state.
int32_t putData(QKLINK link, QKARRAYSTATE state, const LeafLayout& layout, const void* data,
                int32_t count) {
    return runPut(link, Gate::kConnect, [&](PutState& put) -> LinkError {
        QKArrayStateRecord* shape = putSide(link, state);
        if (!shape || count < 0 || (!data && count > 0)) return LinkError{QKERR_PUT_SEQUENCE};
        // No wire size means the code has no number type, which here is a bad token, unlike the
        // get side's sequence error.
        if (layout.wireSize <= 0) return LinkError{QKERR_BAD_TOKEN};
        // Refused before any conversion, so no bytes go out.
        if (count > shape->leavesLeft()) return LinkError{QKERR_TOO_MUCH_DATA};
        // Every leaf is checked before the first goes out, so that a put writes all or nothing.
        ByteVector wire(PairAllocator<uint8_t>(put.memory()));
        const auto* leaves = static_cast<const uint8_t*>(data);
        // Long doubles are converted to wire form first, into a buffer sized for all the leaves,
        // so a value too large for a double code fails before anything is written. Other layouts
        // are sent straight from the caller's bytes.
        if (layout.longDouble) {
            wire.resize(static_cast<std::size_t>(count) *
                        static_cast<std::size_t>(layout.wireSize));
            if (const LinkError rc = layout.toWire(data, wire.data(), count)) return rc;
            leaves = wire.data();
        }
        if (const LinkError rc = put.checkNumbers(layout.code, leaves, count)) return rc;
        // writeLeaves advances the put-side `done`, so the next call continues where this one
        // stopped.
        return shape->writeLeaves(link->stream, put, layout.code, layout.wireSize, leaves, count);
    });
}

// Copies a shape into the link's put-side state.
LinkError adoptShape(QKLINK link, const ArrayState& from, const void* source) {
    // Renewing frees the old put-side state and clears putArraySource, which is set again below.
    QKArrayStateRecord* made = renewArrayState(link, &QKLinkRecord::putArray);
    if (!made) return QKERR_OUT_OF_MEMORY;
    // `done` starts at 0, and arrayForm stays unset until writeFrame picks the form for this
    // link's peer.
    made->dims = from.dims;
    made->heads = from.heads;
    made->leaves = from.leaves;
    made->code = from.code;
    // The handle the shape came from, which putSide then accepts as well as the new state; null
    // means only the new state is accepted.
    link->putArraySource = source;
    return 0;
}

// The build's number codes, used by the per-type exports.
const NumberFunctionCodes& codes() {
    return buildNumberFunctionCodes();
}

} // namespace

// ---- Get side ---------------------------------------------------------------------------------

QK_API int32_t QKGetArrayType(QKLINK link, QKARRAYSTATE* state, int32_t* depth) noexcept try {
    // Returns only the depth; QKGetArrayType0 also gives the leaf code.
    return getType(link, state, depth, nullptr);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetArrayType0(QKLINK link, QKARRAYSTATE* state, int32_t* depth,
                               int32_t* code) noexcept try {
    return getType(link, state, depth, code);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetArrayDimensions(QKLINK link, QKARRAYSTATE state, int32_t* dims,
                                    const char** heads) noexcept try {
    // Reads nothing from the stream; it copies out the stored shape.
    return runGet(link, [&](GetState&) -> LinkError {
        const QKArrayStateRecord* shape = getSide(link, state);
        if (!shape) return LinkError{QKERR_GET_SEQUENCE};
        for (int32_t level = 0; level < shape->depth(); ++level) {
            // Either output may be null; an array that is given needs room for depth() entries.
            if (dims) dims[level] = shape->dims[static_cast<std::size_t>(level)];
            // Heads point into the state's own storage and last until that state is released or
            // renewed.
            if (heads) heads[level] = shape->head(level);
        }
        return 0;
    });
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetByteArrayData(QKLINK link, QKARRAYSTATE state, unsigned char* data,
                                  int32_t count) noexcept try {
    // Bytes use the fixed byte code; the other widths use the build's codes.
    return getData(link, state, LeafLayout::of(link, code::kByte), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetShortIntegerArrayData(QKLINK link, QKARRAYSTATE state, int16_t* data,
                                          int32_t count) noexcept try {
    return getData(link, state, LeafLayout::of(link, codes().getShortInteger), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetIntegerArrayData(QKLINK link, QKARRAYSTATE state, int32_t* data,
                                     int32_t count) noexcept try {
    return getData(link, state, LeafLayout::of(link, codes().getInteger), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetLongIntegerArrayData(QKLINK link, QKARRAYSTATE state, int32_t* data,
                                         int32_t count) noexcept try {
    return getData(link, state, LeafLayout::of(link, codes().getLongInteger), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetFloatArrayData(QKLINK link, QKARRAYSTATE state, float* data,
                                   int32_t count) noexcept try {
    return getData(link, state, LeafLayout::of(link, codes().getFloat), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetDoubleArrayData(QKLINK link, QKARRAYSTATE state, double* data,
                                    int32_t count) noexcept try {
    return getData(link, state, LeafLayout::of(link, codes().getDouble), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetLongDoubleArrayData(QKLINK link, QKARRAYSTATE state, long double* data,
                                        int32_t count) noexcept try {
    // Long doubles use the widening layout, so the caller's array has sizeof(long double) per leaf
    // whatever the wire carries.
    return getData(link, state, LeafLayout::longDoubles(link), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetBinaryNumberArrayData(QKLINK link, QKARRAYSTATE state, void* data,
                                          int32_t count, int32_t code) noexcept try {
    // The caller's code picks the layout; a code that is no number type gets wireSize 0, and the
    // call fails.
    return getData(link, state, LeafLayout::of(link, static_cast<uint8_t>(code)), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKGetBinaryNumberArrayData0(QKLINK link, QKARRAYSTATE state, void* data,
                                           int32_t count) noexcept try {
    // Uses the code peeked when the shape was read. `state` is dereferenced only after getSide
    // shows it is the link's live get state; any other handle gives code 0, which getData refuses.
    const uint8_t code = link && getSide(link, state) ? state->code : 0;
    return getData(link, state, LeafLayout::of(link, code), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API void QKReleaseGetArrayState0(QKLINK link, QKARRAYSTATE state) noexcept try {
    // Only the link's current get-side state is released; any other handle is ignored.
    if (link && state && state == link->getArray) releaseArrayState(link, &QKLinkRecord::getArray);
} catch (...) {
    corvinet::exportFailed(link);
}

// ---- Put side ---------------------------------------------------------------------------------

QK_API int32_t QKPutArrayType0(QKLINK link, QKLINK source, QKARRAYSTATE* state) noexcept try {
    // Cleared first, so a failure never returns an old handle.
    if (state) *state = nullptr;
    if (!link) return 0;
    QKARRAYSTATE read = nullptr;
    // Reads the shape from the source link; on failure the source's error is copied here, and a
    // null source gives QKERR_GET_SEQUENCE.
    if (!getType(source, &read, nullptr, nullptr)) {
        link->setError(source ? source->error : QKERR_GET_SEQUENCE);
        return 0;
    }
    return runPut(link, Gate::kConnect, [&](PutState&) -> LinkError {
        if (!state) return LinkError{QKERR_PUT_SEQUENCE};
        // Copied with no source handle, so only the returned state works for the data calls. No
        // frame is written here; QKPutArray with this state writes it.
        if (const LinkError rc = adoptShape(link, *read, nullptr)) return rc;
        *state = link->putArray;
        return 0;
    });
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutArray(QKLINK link, QKARRAYSTATE state) noexcept try {
    return runPut(link, Gate::kConnect, [&](PutState& put) -> LinkError {
        // Any live state is accepted: this link's put state, or a get-side state from any link.
        if (!isLive(state)) return LinkError{QKERR_PUT_SEQUENCE};
        // Another state's shape is copied first, keeping its handle so later leaf calls may pass
        // either one.
        if (state != link->putArray)
            if (const LinkError rc = adoptShape(link, *state, state)) return rc;
        // writeFrame resets `done`, so passing the same put state again starts the array over.
        return link->putArray->writeFrame(link->stream, put);
    });
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutByteArrayData(QKLINK link, QKARRAYSTATE state, const unsigned char* data,
                                  int32_t count) noexcept try {
    return putData(link, state, LeafLayout::of(link, code::kByte), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutShortIntegerArrayData(QKLINK link, QKARRAYSTATE state, const int16_t* data,
                                          int32_t count) noexcept try {
    return putData(link, state, LeafLayout::of(link, codes().getShortInteger), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutIntegerArrayData(QKLINK link, QKARRAYSTATE state, const int32_t* data,
                                     int32_t count) noexcept try {
    return putData(link, state, LeafLayout::of(link, codes().getInteger), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutLongIntegerArrayData(QKLINK link, QKARRAYSTATE state, const int32_t* data,
                                         int32_t count) noexcept try {
    return putData(link, state, LeafLayout::of(link, codes().getLongInteger), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutFloatArrayData(QKLINK link, QKARRAYSTATE state, const float* data,
                                   int32_t count) noexcept try {
    return putData(link, state, LeafLayout::of(link, codes().getFloat), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutDoubleArrayData(QKLINK link, QKARRAYSTATE state, const double* data,
                                    int32_t count) noexcept try {
    return putData(link, state, LeafLayout::of(link, codes().getDouble), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutLongDoubleArrayData(QKLINK link, QKARRAYSTATE state, const long double* data,
                                        int32_t count) noexcept try {
    // The long-double layout converts every leaf before any is written.
    return putData(link, state, LeafLayout::longDoubles(link), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutBinaryNumberArrayData(QKLINK link, QKARRAYSTATE state, const void* data,
                                          int32_t count, int32_t code) noexcept try {
    return putData(link, state, LeafLayout::of(link, static_cast<uint8_t>(code)), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}
QK_API int32_t QKPutBinaryNumberArrayData0(QKLINK link, QKARRAYSTATE state, const void* data,
                                           int32_t count) noexcept try {
    // The code is the one copied with the shape, taken from the get-side peek.
    const QKArrayStateRecord* shape = link ? putSide(link, state) : nullptr;
    return putData(link, state, LeafLayout::of(link, shape ? shape->code : 0), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutArrayLeaves0(QKLINK link, QKARRAYSTATE state, QKLINK source,
                                 int32_t count) noexcept try {
    // A null link or source returns 0 without setting any error.
    if (!link || !source) return 0;
    const QKArrayStateRecord* shape = putSide(link, state);
    // The layout comes from this link's converter and the shape's code. Reading from the source
    // with that same layout lets leaves pass through in wire form, since the native and wire sizes
    // are equal.
    const LeafLayout layout = LeafLayout::of(link, shape ? shape->code : 0);
    // Leaves come from the source's current get-side state, whatever handle the shape was copied
    // from.
    if (!shape || !source->getArray || count < 0 || layout.wireSize <= 0) {
        link->setError(QKERR_PUT_SEQUENCE);
        return 0;
    }
    // Refused before anything is read from the source.
    if (count > shape->leavesLeft()) {
        link->setError(QKERR_TOO_MUCH_DATA);
        return 0;
    }
    // Each chunk travels from the source to this link through this buffer.
    uint8_t wire[kChunk * 16];
    for (int64_t left = count; left > 0;) {
        const auto n = static_cast<int32_t>(std::min(left, kChunk));
        // A read failure copies the source's error to this link.
        if (!getData(source, source->getArray, layout, wire, n)) {
            link->setError(source->error);
            return 0;
        }
        // Returns 0 at once; chunks sent before any failure stay written and counted.
        if (!putData(link, state, layout, wire, n)) return 0;
        left -= n;
    }
    // Returns 1 once every requested leaf has moved; a count of 0 moves nothing and still
    // succeeds.
    return 1;
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API void QKReleasePutArrayState0(QKLINK link, QKARRAYSTATE state) noexcept try {
    // Only the current put-side state is released; the handle its shape was copied from does not
    // match, and is ignored.
    if (link && state && state == link->putArray) releaseArrayState(link, &QKLinkRecord::putArray);
} catch (...) {
    corvinet::exportFailed(link);
}
