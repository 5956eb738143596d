#ifndef CORVINET_TESTS_C_ARRAY_KINDS_H
#define CORVINET_TESTS_C_ARRAY_KINDS_H

/* The array puts and gets of every element type behind one signature, so that a table of cases
 * runs each of them: leaves are passed as doubles and come back as doubles. */

#include "corvinet/corvinet.h"

enum { kArrayKinds = 7 };

/* The name of kind `kind` (0 to kArrayKinds - 1): "byte", "short", "int" and so on. */
const char* arrayKindName(int kind);
/* Puts an array of `kind` with the leaves `values`; the put function's result. */
int putArrayOfKind(QKLINK link, int kind, const double* values, const int32_t* dims,
                   const char* const* heads, int32_t depth);
/* Gets an array of `kind`: its leaves into `values` (room for `room`), its dimensions, heads
 * (copied, at most 31 characters each) and depth. The get function's result. */
int getArrayOfKind(QKLINK link, int kind, double* values, int room, int32_t* dims, char heads[][32],
                   int32_t* depth);

#endif
