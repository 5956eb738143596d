// The exported list and array puts, and the list getters. Which number-type code each typed
// function uses is the build's (buildNumberFunctionCodes). Lists handed to the caller come from
// the environment and go back through the matching disown function.

#include "ArrayState.h"
#include "EngineGate.h"
#include "Environment.h"
#include "ExportGuard.h"
#include "NumberConverter.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace corvinet;

namespace {

// Every typed put and get in this file looks its number-type code up through this one table, so
// the build decides which code each exported function sends or reads.
const NumberFunctionCodes& codes() {
    return buildNumberFunctionCodes();
}

// Runs the array put inside runPut under the connect gate, handing it the link's stream and the
// put state runPut supplies; the exported result is whatever runPut makes of the lambda's
// LinkError.
int32_t putArray(QKLINK link, uint8_t code, const void* data, const int32_t* dims,
                 const char* const* heads, int32_t depth) {
    return runPut(link, Gate::kConnect, [&](PutState& put) -> LinkError {
        return corvinet::putArray(link->stream, put, code, data, dims, heads, depth);
    });
}

// Same pattern as putArray for a flat list of `count` numbers; a `code` of 0 reaches here from
// QKPutBinaryNumberList when the caller's code was not a number code.
int32_t putList(QKLINK link, uint8_t code, const void* data, int32_t count) {
    return runPut(link, Gate::kConnect, [&](PutState& put) -> LinkError {
        return corvinet::putList(link->stream, put, code, data, count);
    });
}

// Long doubles travel as the build's long-double code; the caller's native values are
// repacked first.
int32_t putLongDoubleArray(QKLINK link, const long double* data, const int32_t* dims,
                           const char* const* heads, int32_t depth) {
    return runPut(link, Gate::kConnect, [&](PutState& put) -> LinkError {
        // The layout gives the code the link sends long doubles in, the bytes one leaf takes on
        // the wire, and the conversion from the caller's native values.
        const LeafLayout layout = LeafLayout::longDoubles(link);
        // The shape is parsed here only to learn the leaf count; its memory comes from the put
        // state.
        ArrayState shape(put.memory());
        // A shape that is no array, or no data, is refused by the array put with its own error.
        if (!data || shape.setShape(dims, heads, depth) != 0)
            return corvinet::putArray(link->stream, put, layout.code, data, dims, heads, depth);
        // One wire-sized slot per leaf, from the put's memory: for example, 6 leaves at a wire
        // size of 16 give a 96-byte buffer.
        ByteVector packed(static_cast<std::size_t>(shape.leaves) *
                              static_cast<std::size_t>(layout.wireSize),
                          PairAllocator<uint8_t>(put.memory()));
        // A failed repack returns its error before anything is written to the stream.
        if (const LinkError rc = layout.toWire(data, packed.data(), shape.leaves)) return rc;
        // The array put gets the same dims and heads as the caller passed, with the packed buffer
        // in place of the caller's data.
        return corvinet::putArray(link->stream, put, layout.code, packed.data(), dims, heads,
                                  depth);
    });
}

// Rounds up to a multiple of 16: 20 becomes 32, 32 stays 32, 0 stays 0. getArray uses it so the
// dims part and the head pointers start 16 bytes past a multiple of 16 from the block's start.
constexpr std::size_t roundUp(std::size_t n) {
    return (n + 15) & ~std::size_t{15};
}

// Memory from the environment for numbers as they arrive. It grows with what arrives, never by
// the count the peer announces, but by steps of four up to that count: an honest list ends in a
// block of exactly its size, which is handed out as it is, and is copied only while small. Nothing
// is zero-filled, since every byte handed out was read.
class ArrivalBuffer {
public:
    // `announced` only caps a growth step; nothing is allocated until room() is first called.
    ArrivalBuffer(QKENV env, std::size_t announced) : m_env(env), m_announced(announced) {}
    // After release() m_data is null, so a block handed to the caller is not freed here.
    ~ArrivalBuffer() { m_env->free(m_data); }
    // Not copyable, since two copies would free the same block.
    ArrivalBuffer(const ArrivalBuffer&) = delete;
    ArrivalBuffer& operator=(const ArrivalBuffer&) = delete;

    // Room for `bytes` more after the filled part; null when memory runs out.
    uint8_t* room(std::size_t bytes) {
        const std::size_t need = m_size + bytes;
        if (need > m_capacity) {
            constexpr std::size_t kFirst = 64 * 1024;
            // Example with 1 MB announced: the first need of 16 KB gets 64 KB, the next growth 256
            // KB, then min(1 MB, 1 MB) ends exactly at the announced size. If the peer announces
            // far more than it sends, the capacity still only grows four times over per step from
            // what has been filled.
            const std::size_t step = std::max(kFirst, m_capacity * 4);
            // max with `need` keeps the block large enough even when the announced size is smaller
            // than what is asked for.
            const std::size_t capacity = std::max(need, std::min(step, m_announced));
            // The new block is taken before the old one is freed, so a failed allocation keeps the
            // filled bytes, and the destructor still frees them.
            auto* grown = static_cast<uint8_t*>(m_env->allocate(capacity));
            if (!grown) return nullptr;
            if (m_size) std::memcpy(grown, m_data, m_size);
            m_env->free(m_data);
            m_data = grown;
            m_capacity = capacity;
        }
        // The pointer is valid only until the next room() call, which may move the data to a new
        // block.
        return m_data + m_size;
    }
    // The caller keeps `bytes` within what the last room() call made room for; m_size is what
    // data() and the next copy treat as written.
    void filled(std::size_t bytes) { m_size += bytes; }
    // Base of the filled bytes; it moves whenever room() grows the block, so it is read only after
    // the last fill.
    const uint8_t* data() const { return m_data; }
    // Hands the block over to the caller (one from the environment even when nothing arrived).
    void* release() {
        // An empty arrival still gives the caller a block to disown; allocate(0) may return null,
        // which getList reports as out of memory.
        void* block = m_data ? m_data : m_env->allocate(0);
        // Cleared so the destructor leaves the caller's block alone.
        m_data = nullptr;
        return block;
    }

private:
    QKENV m_env;
    // Upper bound on one growth step, never a minimum allocation.
    std::size_t m_announced;
    // Owned block: null before the first room() call and after release().
    uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    // Bytes allocated; room() keeps it at or above m_size.
    std::size_t m_capacity = 0;
};

// Reads a whole array into one block from the environment: the leaves (laid out as `layout`
// says; with no code, in the code the first leaf arrives in), then the dimensions, the head
// pointers and the head texts. The block is the data pointer, which the array disown functions
// give back. Memory grows with the leaves that arrive, never by the count the peer announces.
LinkError getArray(QKLINK link, GetState& get, LeafLayout layout, void** data, int32_t** dims,
                   char*** heads, int32_t* depth, uint8_t* codeUsed) {
    // Missing out-pointers are refused as a sequence error before anything is read from the
    // stream.
    if (!data || !dims || !heads || !depth) return QKERR_GET_SEQUENCE;
    ArrayState shape(link->linkEnv->memory);
    // readShape fills the dims, heads and leaf count that the rest of this function copies and
    // sizes from.
    if (const LinkError rc = shape.readShape(link->stream, get)) return rc;
    // A zero code means the caller left the type open, as QKGetBinaryNumberArray0 does with *code
    // 0; the first leaf's code is peeked and its layout used for every leaf.
    if (layout.code == 0) {
        uint8_t code = 0;
        if (const LinkError rc = shape.peekLeafCode(link->stream, get, code)) return rc;
        layout = LeafLayout::of(link, code);
    }
    // A layout with no wire size cannot place any leaf; an empty array passes with any layout.
    if (layout.wireSize <= 0 && shape.leaves > 0) return QKERR_GET_SEQUENCE;

    // Leaves read per pass, so one pass asks for at most 4096 times the wire size, for example 32
    // KB for 8-byte leaves.
    constexpr int64_t kChunk = 4096;
    // The announced size, leaf count times wire size, serves only as the growth ceiling.
    ArrivalBuffer wire(link->env(),
                       static_cast<std::size_t>(shape.leaves) * std::size_t(layout.wireSize));
    // Each pass makes room for up to 4096 leaves, reads them into that room, then counts them as
    // filled; leavesLeft() falls as readLeaves consumes them.
    while (shape.leavesLeft() > 0) {
        const int64_t n = std::min(kChunk, shape.leavesLeft());
        const auto bytes = static_cast<std::size_t>(n * layout.wireSize);
        uint8_t* at = wire.room(bytes);
        // On any early return the wire buffer's destructor frees what had arrived.
        if (!at) return QKERR_OUT_OF_MEMORY;
        if (const LinkError rc =
                shape.readLeaves(link->stream, get, layout.code, layout.wireSize, at, n))
            return rc;
        wire.filled(bytes);
    }

    // The block holds the leaves in native size, padded to 16, then the dims, padded to 16, then
    // one head pointer per level, then the head texts back to back.
    const auto levels = static_cast<std::size_t>(shape.depth());
    const std::size_t leafBytes =
        roundUp(static_cast<std::size_t>(shape.leaves) * layout.nativeSize);
    const std::size_t dimBytes = roundUp(levels * sizeof(int32_t));
    const std::size_t pointerBytes = levels * sizeof(char*);
    // Each head text takes exactly its stored byte count; no byte is added between texts.
    std::size_t textBytes = 0;
    for (const ByteVector& head : shape.heads)
        textBytes += head.size();
    // Example: a 2-by-3 array of 8-byte doubles with heads of 5 and 3 bytes on a 64-bit build
    // needs 48 + 16 + 16 + 8 = 88 bytes.
    auto* block = static_cast<uint8_t*>(
        link->env()->allocate(leafBytes + dimBytes + pointerBytes + textBytes));
    if (!block) return QKERR_OUT_OF_MEMORY;
    // Converts every leaf from the wire buffer straight into the front of the block; the wire
    // buffer itself is freed when this function returns.
    layout.toNative(wire.data(), block, shape.leaves);
    auto* dimensions = reinterpret_cast<int32_t*>(block + leafBytes);
    auto* pointers = reinterpret_cast<char**>(block + leafBytes + dimBytes);
    auto* text = reinterpret_cast<char*>(block + leafBytes + dimBytes + pointerBytes);
    for (std::size_t i = 0; i < levels; ++i) {
        dimensions[i] = shape.dims[i];
        // Dims, head pointers and texts all live inside the one block, so freeing `data` frees
        // them too; the array disown functions rely on this and ignore those arguments.
        pointers[i] = text;
        std::memcpy(text, shape.heads[i].data(), shape.heads[i].size());
        text += shape.heads[i].size();
    }
    *data = block;
    *dims = dimensions;
    *heads = pointers;
    *depth = shape.depth();
    // Reports the given or peeked code, which QKGetBinaryNumberArray0 passes back to its caller.
    if (codeUsed) *codeUsed = layout.code;
    return 0;
}

// *data is cleared before the get, and `block` stays null unless getArray succeeds, so a failed
// get always leaves the caller a null data pointer.
template <class T>
int32_t getTypedArray(QKLINK link, LeafLayout (*layoutOf)(QKLINK), T** data, int32_t** dims,
                      char*** heads, int32_t* depth) {
    if (data) *data = nullptr;
    return runGet(link, [&](GetState& get) -> LinkError {
        void* block = nullptr;
        const LinkError rc =
            getArray(link, get, layoutOf(link), &block, dims, heads, depth, nullptr);
        if (data) *data = static_cast<T*>(block);
        return rc;
    });
}

// Layout factories for getTypedArray: bytes use the fixed byte code, and the others use the
// build's get codes.
LeafLayout bytes(QKLINK link) {
    return LeafLayout::of(link, code::kByte);
}
LeafLayout shorts(QKLINK link) {
    return LeafLayout::of(link, codes().getShortInteger);
}
LeafLayout integers(QKLINK link) {
    return LeafLayout::of(link, codes().getInteger);
}
LeafLayout longIntegers(QKLINK link) {
    return LeafLayout::of(link, codes().getLongInteger);
}
LeafLayout floats(QKLINK link) {
    return LeafLayout::of(link, codes().getFloat);
}
LeafLayout doubles(QKLINK link) {
    return LeafLayout::of(link, codes().getDouble);
}

// Reads a one-level list of numbers into memory from the environment. The buffer grows with the
// numbers that arrive, never by the count the peer announces.
int32_t getList(QKLINK link, uint8_t code, void** data, int32_t* count) {
    // Outputs are cleared before runGet, so a refused or failed get leaves null and zero.
    if (data) *data = nullptr;
    if (count) *count = 0;
    return runGet(link, [&](GetState& get) -> LinkError {
        const int size = wireSizeOf(link->features.converter, code);
        // Refused before anything is read: missing outputs, a code the converter gives no positive
        // size, or one the get state does not convert.
        if (!data || !count || size <= 0 || !get.converts(code))
            return LinkError{QKERR_GET_SEQUENCE};
        uint8_t type = 0;
        if (const LinkError rc = get.type(link->stream, false, type)) return rc;
        // The list must arrive as a function expression; its argument count is the announced
        // length.
        if (GetState::tokenCode(type) != QKTOK_FUNCTION) return LinkError{QKERR_GET_SEQUENCE};
        int64_t n = 0;
        if (const LinkError rc = get.argCount(link->stream, n)) return rc;
        const TextToken* head = nullptr;
        if (const LinkError rc = get.holdText(link->stream, true, head)) return rc;
        // Lets go of what holdText held before the values are read; the head itself is not given
        // to the caller.
        get.release();
        // n times size only caps growth, so a huge count from the peer allocates nothing until
        // numbers actually arrive.
        ArrivalBuffer values(link->env(), static_cast<std::size_t>(n) * std::size_t(size));
        constexpr int64_t kChunk = 4096;
        for (int64_t i = 0; i < n;) {
            const int64_t want = std::min(n - i, kChunk);
            uint8_t* out = values.room(static_cast<std::size_t>(want * size));
            if (!out) return LinkError{QKERR_OUT_OF_MEMORY};
            int64_t taken = 0;
            // takeRun copies up to `want` numbers at once; when it takes none, one number is read
            // on its own, so every pass advances by at least one.
            if (const LinkError rc = get.takeRun(link->stream, code, out, want, taken)) return rc;
            if (taken == 0) {
                if (const LinkError rc = get.getNumber(link->stream, code, out)) return rc;
                taken = 1;
            }
            // Only the numbers taken count as filled; the unused room is reused by the next pass.
            values.filled(static_cast<std::size_t>(taken * size));
            i += taken;
        }
        // With n of 0 this is a fresh zero-size block from the environment.
        void* result = values.release();
        if (!result) return LinkError{QKERR_OUT_OF_MEMORY};
        *data = result;
        *count = static_cast<int32_t>(n);
        return 0;
    });
}

// Frees any block these getters handed out; a null link or null data does nothing.
void disown(QKLINK link, const void* data) {
    if (link && data) link->env()->free(const_cast<void*>(data));
}

} // namespace

// List puts send in the build's put codes, while the array puts below use its get codes.
QK_API int32_t QKPutIntegerList(QKLINK link, const int32_t* data, int32_t count) noexcept try {
    return putList(link, codes().putInteger, data, count);
} catch (...) {
    // An exception from any layer ends here, and exportFailed gives the link's error result.
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutRealList(QKLINK link, const double* data, int32_t count) noexcept try {
    return putList(link, codes().putDouble, data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutBinaryNumberList(QKLINK link, const void* data, int32_t count,
                                     int32_t code) noexcept try {
    // A code that is not a number code is passed on as 0, and the list put decides what 0 does.
    if (!isNumberCode(static_cast<unsigned>(code))) code = 0;
    return putList(link, static_cast<uint8_t>(code), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// Bytes use the fixed byte code on every build.
QK_API int32_t QKPutByteArray(QKLINK link, const unsigned char* data, const int32_t* dims,
                              const char* const* heads, int32_t depth) noexcept try {
    return putArray(link, code::kByte, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutShortIntegerArray(QKLINK link, const int16_t* data, const int32_t* dims,
                                      const char* const* heads, int32_t depth) noexcept try {
    return putArray(link, codes().getShortInteger, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutIntegerArray(QKLINK link, const int32_t* data, const int32_t* dims,
                                 const char* const* heads, int32_t depth) noexcept try {
    return putArray(link, codes().getInteger, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// The data is int32_t here, sent in the build's long-integer code.
QK_API int32_t QKPutLongIntegerArray(QKLINK link, const int32_t* data, const int32_t* dims,
                                     const char* const* heads, int32_t depth) noexcept try {
    return putArray(link, codes().getLongInteger, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutFloatArray(QKLINK link, const float* data, const int32_t* dims,
                               const char* const* heads, int32_t depth) noexcept try {
    return putArray(link, codes().getFloat, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutDoubleArray(QKLINK link, const double* data, const int32_t* dims,
                                const char* const* heads, int32_t depth) noexcept try {
    return putArray(link, codes().getDouble, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// Only the long-double put repacks; every other array put passes the caller's pointer straight to
// putArray.
QK_API int32_t QKPutLongDoubleArray(QKLINK link, const long double* data, const int32_t* dims,
                                    const char* const* heads, int32_t depth) noexcept try {
    return putLongDoubleArray(link, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKPutBinaryNumberArray(QKLINK link, const void* data, const int32_t* dims,
                                      const char* const* heads, int32_t depth,
                                      int32_t code) noexcept try {
    // As in the list put, a code that is not a number code is passed on as 0.
    if (!isNumberCode(static_cast<unsigned>(code))) code = 0;
    return putArray(link, static_cast<uint8_t>(code), data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// On success, data, dims and heads all point into one block that the matching disown function
// frees.
QK_API int32_t QKGetByteArray(QKLINK link, unsigned char** data, int32_t** dims, char*** heads,
                              int32_t* depth) noexcept try {
    return getTypedArray(link, bytes, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetShortIntegerArray(QKLINK link, int16_t** data, int32_t** dims, char*** heads,
                                      int32_t* depth) noexcept try {
    return getTypedArray(link, shorts, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetIntegerArray(QKLINK link, int32_t** data, int32_t** dims, char*** heads,
                                 int32_t* depth) noexcept try {
    return getTypedArray(link, integers, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetLongIntegerArray(QKLINK link, int32_t** data, int32_t** dims, char*** heads,
                                     int32_t* depth) noexcept try {
    return getTypedArray(link, longIntegers, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetFloatArray(QKLINK link, float** data, int32_t** dims, char*** heads,
                               int32_t* depth) noexcept try {
    return getTypedArray(link, floats, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetDoubleArray(QKLINK link, double** data, int32_t** dims, char*** heads,
                                int32_t* depth) noexcept try {
    return getTypedArray(link, doubles, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// Uses the same long-double layout as the long-double put.
QK_API int32_t QKGetLongDoubleArray(QKLINK link, long double** data, int32_t** dims, char*** heads,
                                    int32_t* depth) noexcept try {
    return getTypedArray(link, LeafLayout::longDoubles, data, dims, heads, depth);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// The caller's code is checked before anything is read: it must be a number code whose layout has
// a wire size that the get state converts.
QK_API int32_t QKGetBinaryNumberArray(QKLINK link, void** data, int32_t** dims, char*** heads,
                                      int32_t* depth, int32_t code) noexcept try {
    if (data) *data = nullptr;
    return runGet(link, [&](GetState& get) -> LinkError {
        const LeafLayout layout = LeafLayout::of(link, static_cast<uint8_t>(code));
        if (!isNumberCode(static_cast<unsigned>(code)) || layout.wireSize <= 0 ||
            !get.converts(layout.code))
            return LinkError{QKERR_GET_SEQUENCE};
        return getArray(link, get, layout, data, dims, heads, depth, nullptr);
    });
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// With *code 0 the first leaf picks the type; on success *code is set to the code used, and on
// failure it keeps the value passed in.
QK_API int32_t QKGetBinaryNumberArray0(QKLINK link, void** data, int32_t** dims, char*** heads,
                                       int32_t* depth, int32_t* code) noexcept try {
    if (data) *data = nullptr;
    return runGet(link, [&](GetState& get) -> LinkError {
        if (!code) return LinkError{QKERR_GET_SEQUENCE};
        LeafLayout layout;
        if (*code != 0) {
            layout = LeafLayout::of(link, static_cast<uint8_t>(*code));
            if (!isNumberCode(static_cast<unsigned>(*code)) || layout.wireSize <= 0 ||
                !get.converts(layout.code))
                return LinkError{QKERR_GET_SEQUENCE};
        }
        uint8_t used = 0;
        const LinkError rc = getArray(link, get, layout, data, dims, heads, depth, &used);
        // Only a successful read overwrites the caller's code.
        if (rc == 0) *code = used;
        return rc;
    });
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// Every array disown frees only the data block; dims and heads sit inside it, so the other
// arguments go unused.
QK_API void QKDisownByteArray(QKLINK link, unsigned char* data, int32_t*, char**, int32_t) noexcept
    try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownShortIntegerArray(QKLINK link, int16_t* data, int32_t*, char**,
                                      int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownIntegerArray(QKLINK link, int32_t* data, int32_t*, char**, int32_t) noexcept
    try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownLongIntegerArray(QKLINK link, int32_t* data, int32_t*, char**, int32_t) noexcept
    try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownFloatArray(QKLINK link, float* data, int32_t*, char**, int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownDoubleArray(QKLINK link, double* data, int32_t*, char**, int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownLongDoubleArray(QKLINK link, long double* data, int32_t*, char**,
                                    int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownBinaryNumberArray(QKLINK link, void* data, int32_t*, char**, int32_t,
                                      int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}

// The list getters read in the build's put codes, the same ones the list puts send.
QK_API int32_t QKGetIntegerList(QKLINK link, int32_t** data, int32_t* count) noexcept try {
    return getList(link, codes().putInteger, reinterpret_cast<void**>(data), count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetRealList(QKLINK link, double** data, int32_t* count) noexcept try {
    return getList(link, codes().putDouble, reinterpret_cast<void**>(data), count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKGetBinaryNumberList(QKLINK link, void** data, int32_t* count,
                                     int32_t code) noexcept try {
    // A code that is not a number code becomes 0, and getList's size and conversion checks then
    // decide whether anything is read.
    if (!isNumberCode(static_cast<unsigned>(code))) code = 0;
    return getList(link, static_cast<uint8_t>(code), data, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

// The list disowns free the block that ArrivalBuffer::release() handed out; the count is not
// needed.
QK_API void QKDisownIntegerList(QKLINK link, int32_t* data, int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownRealList(QKLINK link, double* data, int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
QK_API void QKDisownBinaryNumberList(QKLINK link, void* data, int32_t, int32_t) noexcept try {
    disown(link, data);
} catch (...) {
    corvinet::exportFailed(link);
}
