/*
 * Builds and tears down environments and exports the small calls that work on a whole environment.
 * QKBegin checks a parameter record, or builds a default one. It then allocates the environment
 * through the record's allocator pair, creates the link environment, loads device plug-ins, sets
 * up the negotiation features and the default dialogs, and registers the environment as live.
 * QKEnd undoes all of this after closing every remaining link. QKInitialize and QKDeinitialize
 * wrap the pair in one process-wide environment, guarded by a mutex and a reference count. Every
 * export catches exceptions and answers through exportFailed.
 */
#include "Environment.h"

#include "BuildProfile.h"
#include "DeviceLoader.h"
#include "Dialogs.h"
#include "ExportGuard.h"
#include "Link.h"
#include "LiveHandles.h"
#include "NumberConverter.h"
#include "ParameterRecord.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The process environment of QKInitialize. The editor opens links from worker threads too, so
// the slot and its count are guarded.
std::mutex processMutex;
QKENV processEnv = nullptr;

// strncpy copies at most 63 characters and the last byte is forced to zero, so a longer source is
// cut short and the field is always terminated.
void copyIdentifier(char (&to)[64], const char* from) {
    std::strncpy(to, from, sizeof to - 1);
    to[sizeof to - 1] = '\0';
}

// The negotiation sends this end's identifiers and masks; the token mask comes from the number
// converter, the formats are the text encodings this library reads.
void setUpFeatures(QKENV env) {
    // features keeps only the converter's address, so later negotiations rely on that object
    // staying alive as long as the environment does.
    const corvinet::NumberConverter& converter = corvinet::buildNumberConverter();
    LinkFeatures& features = env->features;
    features.converter = &converter;
    features.tokens = converter.acceptedCodes();
    // The formats mask starts empty and then gets exactly the four format numbers listed below.
    features.formats = {};
    for (unsigned format : {1u, 2u, 3u, 7u})
        corvinet::maskSet(features.formats, format);
    features.level = env->highestLevel;
    copyIdentifier(env->numericsId, converter.numericsId());
    // The text identifier is this file's compile date and time, joined from the standard __DATE__
    // and __TIME__ macros by literal concatenation.
    copyIdentifier(env->textId, __DATE__ ", " __TIME__);
}

} // namespace

QK_API QKENV QKBegin(QKParametersPointer parameters) noexcept try {
    QKParameters defaults;
    // A null parameter pointer means defaults: a local record is filled from the build profile and
    // used for this call only.
    if (!parameters) {
        const corvinet::BuildProfile& build = corvinet::buildProfile();
        QKNewParameters(defaults, build.defaultFirst, build.defaultSecond);
        parameters = defaults;
    }
    corvinet::ParameterRecord* record = corvinet::alignedRecord(parameters);
    // A record without the magic value is refused with QKPARAM_NOT_A_RECORD. A record that already
    // carries an error is refused and keeps that error.
    if (record->magic != corvinet::kParameterMagic) {
        record->error = QKPARAM_NOT_A_RECORD;
        return nullptr;
    }
    if (record->error) return nullptr;
    // Both halves of the allocator pair are required, because every later allocation and the final
    // destroy go through them.
    if (!record->allocator || !record->deallocator) {
        record->error = QKPARAM_UNSUPPORTED_VALUE;
        return nullptr;
    }
    corvinet::AllocatorPair memory{record->allocator, record->deallocator};
    QKENV env = memory.make<QKEnvironment>();
    if (!env) {
        record->error = QKPARAM_OUT_OF_MEMORY;
        return nullptr;
    }
    env->memory = memory;
    env->interfaceLevel = record->level;
    // The count starts at 1 for QKBegin's own hold. Each QKInitialize adds one on top, which is
    // why QKDeinitialize ends the process environment when the count drops from 2.
    env->refCount = 1;
    env->linkEnv = QKInit(memory.allocate, memory.deallocate, env);
    if (!env->linkEnv) {
        record->error = QKPARAM_OUT_OF_MEMORY;
        memory.destroy(env);
        return nullptr;
    }
    // Device loading is skipped when the flags carry kNoDevices. If loading throws, the steps are
    // undone in reverse order: devices, then the link environment, then the environment itself.
    try {
        if (!(record->flags & corvinet::kNoDevices))
            corvinet::loadDevices(env, corvinet::deviceSearchFolders());
    } catch (...) {
        // Out of memory while finding the plug-ins: nothing half-built may stay behind.
        corvinet::endDevices(env);
        QKDeinit(env->linkEnv);
        memory.destroy(env);
        record->error = QKPARAM_OUT_OF_MEMORY;
        return nullptr;
    }
    // These last steps run only after everything that can fail has succeeded, so the failure paths
    // above never have to undo them.
    setUpFeatures(env);
    corvinet::installDefaultDialogs(env);
    corvinet::enterEnvironment(env);
    return env;
} catch (...) {
    return corvinet::exportFailed<QKENV>(nullptr);
}

QK_API void QKEnd(QKENV env) noexcept try {
    // An environment that was ended already is not touched again.
    if (!env || !corvinet::leaveEnvironment(env)) return;
    // The loop keeps closing the first registry entry until none is left, so each QKClose must
    // take its link out of the registry. Links are closed before QKDeinit because the registry
    // belongs to the link environment that QKDeinit ends.
    LinkEnvironment::Registry& links = env->linkEnv->registry;
    while (!links.empty())
        QKClose(links.begin()->second);
    QKDeinit(env->linkEnv);
    corvinet::endDevices(env);
    // The environment is destroyed through a copy of its allocator pair, because env->memory goes
    // away with the object being freed.
    corvinet::AllocatorPair(env->memory).destroy(env);
} catch (...) {
    corvinet::exportFailed(nullptr);
}

QK_API QKENV QKInitialize(QKParametersPointer parameters) noexcept try {
    // The mutex covers both the null check and the increment, so two threads calling at once still
    // create only one process environment.
    std::lock_guard lock(processMutex);
    if (!processEnv) {
        processEnv = QKBegin(parameters);
        // A failed QKBegin leaves processEnv null, so a later call tries again.
        if (!processEnv) return nullptr;
    }
    ++processEnv->refCount;
    return processEnv;
} catch (...) {
    return corvinet::exportFailed<QKENV>(nullptr);
}

QK_API QKENV QKDeinitialize(QKENV env) noexcept try {
    if (!env) return nullptr;
    std::lock_guard lock(processMutex);
    // One call more than QKInitialize finds the environment ended: it answers null and touches
    // nothing.
    if (!corvinet::isLiveEnvironment(env)) return nullptr;
    // Example: two QKInitialize calls leave the count at 3. The first QKDeinitialize drops it to 2
    // and answers the environment. The second finds 2, drops it to 1, clears processEnv and ends
    // the environment.
    if (env->refCount-- == 2) {
        if (env == processEnv) processEnv = nullptr;
        QKEnd(env);
        return nullptr;
    }
    return env;
} catch (...) {
    return corvinet::exportFailed<QKENV>(nullptr);
}

QK_API int32_t QKSetDefaultYieldFunction(QKENV env, QKYieldFunctionObject yielder) noexcept try {
    if (!env) return 0;
    env->defaultYield = yielder;
    return 1;
} catch (...) {
    return corvinet::exportFailed<int32_t>(nullptr);
}

QK_API QKYieldFunctionObject QKDefaultYieldFunction(QKENV env) noexcept try {
    return env ? env->defaultYield : nullptr;
} catch (...) {
    return corvinet::exportFailed<QKYieldFunctionObject>(nullptr);
}

QK_API int32_t QKToLinkID(QKLINK link) noexcept try {
    return link ? link->number : 0;
} catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API int32_t QKNumber(QKLINK link) noexcept try { return link ? link->number : 0; } catch (...) {
    return corvinet::exportFailed<int32_t>(link);
}

QK_API QKLINK QKFromLinkID(QKENV env, int32_t id) noexcept try {
    if (!env) return nullptr;
    const LinkEnvironment::Registry& links = env->linkEnv->registry;
    // Id 0 stands for the first link in registry order. Any other id must match exactly, and an id
    // with no link answers null.
    auto found = id == 0 ? links.begin() : links.find(id);
    return found == links.end() ? nullptr : found->second;
} catch (...) {
    return corvinet::exportFailed<QKLINK>(nullptr);
}

QK_API int32_t QKNumberControl0(QKENV env, uint32_t flags, void* destination, void* source,
                                int32_t* count) noexcept try {
    // -1 answers both a null environment and one whose features have no converter.
    if (!env || !env->features.converter) return -1;
    return env->features.converter->convert(flags, destination, source, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(nullptr, -1);
}

QK_API int32_t QKTestPoint1(QKENV env, uint32_t flags, void* destination, void* source,
                            int32_t* count) noexcept try {
    return QKNumberControl0(env, flags, destination, source, count);
} catch (...) {
    return corvinet::exportFailed<int32_t>(nullptr, -1);
}

QK_API int32_t QKTestPoint3(QKENV) noexcept try { return -1; } catch (...) {
    return corvinet::exportFailed<int32_t>(nullptr, -1);
}

QK_API int32_t QKTestPoint4(QKENV) noexcept try { return 0; } catch (...) {
    return corvinet::exportFailed<int32_t>(nullptr);
}

// One function under ten names, for callers that need a function-pointer cast.
QK_API QKProc QKAlertCast(QKProc f) noexcept try { return f; } catch (...) {
    return corvinet::exportFailed<QKProc>(nullptr);
}
// The alias attribute, a GCC and Clang extension, makes each name below another symbol for
// QKAlertCast's code, so all ten names share one address and one body.
#define CORVINET_CAST_ALIAS(name)                                                                  \
    QK_API QKProc name(QKProc) noexcept __attribute__((alias("QKAlertCast")));
CORVINET_CAST_ALIAS(QKAllocatorCast)
CORVINET_CAST_ALIAS(QKConfirmCast)
CORVINET_CAST_ALIAS(QKDeallocatorCast)
CORVINET_CAST_ALIAS(QKHandlerCast)
CORVINET_CAST_ALIAS(QKRequestArgvCast)
CORVINET_CAST_ALIAS(QKRequestCast)
CORVINET_CAST_ALIAS(QKRequestToInteractCast)
CORVINET_CAST_ALIAS(QKUserCast)
CORVINET_CAST_ALIAS(QKYielderCast)
