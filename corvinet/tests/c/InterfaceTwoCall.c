/* A call of a function that only the interface-2 library has. Compiled for QK32I1 (with
 * CORVINET_INTERFACE_1 defined) it must fail where it is compiled and say why; compiled for
 * QK32I2 it compiles. */

#include "corvinet/corvinet.h"

QKLINK openWithFeatures(QKENV env) {
    int32_t error = 0;
    return QKLoopbackOpen0(env, "-formats 7", &error);
}
