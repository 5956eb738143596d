/*
 * Routes the seven array element kinds through one put and one get signature, so a table of cases
 * can run each of them. Leaves travel as doubles. A macro per direction converts them to the
 * element type, calls the matching link function and, on the get side, copies the result out and
 * gives it back to the library. The test program and the echo peer both call these with the same
 * kind number, so both ends map a number to the same function. Kinds 0 to 5 each pick their own
 * function, and any other number takes the long double one.
 */
#include "ArrayKinds.h"

#include <string.h>

const char* arrayKindName(int kind) {
    /* Indexed by kind; any number outside 0 to kArrayKinds - 1 gives "?" instead of reading past
       the table. */
    static const char* const names[kArrayKinds] = {"byte",  "short",  "int",        "long",
                                                   "float", "double", "long double"};
    return kind >= 0 && kind < kArrayKinds ? names[kind] : "?";
}

/* Product of the first `depth` dimensions: dims {2, 3} at depth 2 give 6, and depth 0 gives 1. */
static int32_t leavesOf(const int32_t* dims, int32_t depth) {
    int32_t leaves = 1;
    for (int32_t i = 0; i < depth; ++i)
        leaves *= dims[i];
    return leaves;
}

/* Converts at most 64 leaves into a stack buffer of the element type. It returns the put's result
   from the enclosing function, so each case ends there and needs no break. For example, the leaves
   7 to 12 with kind 0 become the bytes 7 to 12. */
#define PUT_AS(type, put)                                                                          \
    do {                                                                                           \
        type data[64];                                                                             \
        for (int32_t i = 0; i < leaves && i < 64; ++i)                                             \
            data[i] = (type)values[i];                                                             \
        return put(link, data, dims, heads, depth);                                                \
    } while (0)

int putArrayOfKind(QKLINK link, int kind, const double* values, const int32_t* dims,
                   const char* const* heads, int32_t depth) {
    /* Taken from the caller's dimensions: the 2x2x2 block gives 8. */
    const int32_t leaves = leavesOf(dims, depth);
    switch (kind) {
    case 0:
        PUT_AS(unsigned char, QKPutByteArray);
    case 1:
        PUT_AS(int16_t, QKPutShortIntegerArray);
    case 2:
        PUT_AS(int32_t, QKPutIntegerArray);
    case 3:
        /* Fills an int32_t buffer as kind 2 does and differs only in the put function it calls. */
        PUT_AS(int32_t, QKPutLongIntegerArray);
    case 4:
        PUT_AS(float, QKPutFloatArray);
    case 5:
        PUT_AS(double, QKPutDoubleArray);
    /* Every other kind, negative ones included, is put as long doubles. */
    default:
        PUT_AS(long double, QKPutLongDoubleArray);
    }
}

/* Copies what a getter handed out and gives it back with the matching disown function. */
#define GET_AS(type, get, disown)                                                                  \
    do {                                                                                           \
        type* data = NULL;                                                                         \
        int32_t* gotDims = NULL;                                                                   \
        char** gotHeads = NULL;                                                                    \
        if (!get(link, &data, &gotDims, &gotHeads, depth)) return 0;                               \
        const int32_t leaves = leavesOf(gotDims, *depth);                                          \
        for (int32_t i = 0; i < leaves && i < room; ++i)                                           \
            values[i] = (double)data[i];                                                           \
        for (int32_t i = 0; i < *depth && i < 8; ++i) {                                            \
            dims[i] = gotDims[i];                                                                  \
            strncpy(heads[i], gotHeads[i], 31);                                                    \
            heads[i][31] = '\0';                                                                   \
        }                                                                                          \
        disown(link, data, gotDims, gotHeads, *depth);                                             \
        return 1;                                                                                  \
    } while (0)

/* The getter hands out data owned by the link and writes the depth through the caller's pointer.
   GET_AS copies up to `room` leaves and up to 8 levels of dimensions and heads, each head cut to
   31 characters and terminated. It then disowns everything with the received depth. When the
   getter fails it returns 0 at once, with nothing to disown. */
int getArrayOfKind(QKLINK link, int kind, double* values, int room, int32_t* dims, char heads[][32],
                   int32_t* depth) {
    switch (kind) {
    case 0:
        GET_AS(unsigned char, QKGetByteArray, QKDisownByteArray);
    case 1:
        GET_AS(int16_t, QKGetShortIntegerArray, QKDisownShortIntegerArray);
    case 2:
        GET_AS(int32_t, QKGetIntegerArray, QKDisownIntegerArray);
    case 3:
        GET_AS(int32_t, QKGetLongIntegerArray, QKDisownLongIntegerArray);
    case 4:
        GET_AS(float, QKGetFloatArray, QKDisownFloatArray);
    case 5:
        GET_AS(double, QKGetDoubleArray, QKDisownDoubleArray);
    default:
        /* Every kind outside 0 to 5 is read as long doubles, matching putArrayOfKind's default. */
        GET_AS(long double, QKGetLongDoubleArray, QKDisownLongDoubleArray);
    }
}
