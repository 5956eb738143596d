/*
 * Link records and memory for one link environment: a failed allocation gives back the cached
 * spares and is retried once, and link records recycle through a single spare slot. The exported
 * functions create an environment from an allocator pair, destroy it, and map a link to its
 * environment and an environment to its enclosing one.
 */
#include "LinkEnvironment.h"

#include "Environment.h"
#include "ExportGuard.h"
#include "Link.h"
#include "LiveHandles.h"

LinkEnvironment::~LinkEnvironment() {
    dropSpares();
}

// A failure first drops the spare link record and the pool's spare block, so the second request
// can reuse that memory; a second failure returns null.
void* LinkEnvironment::allocate(std::size_t size) {
    if (void* memory = this->memory.get(size)) return memory;
    dropSpares();
    return this->memory.get(size);
}

void* LinkEnvironment::allocateLinkRecord() {
    if (void* record = spareLink) {
        spareLink = nullptr;
        return record;
    }
    return allocate(sizeof(QKLinkRecord));
}

// At most one record is kept; any further freed record goes straight back to the allocator.
void LinkEnvironment::freeLinkRecord(void* record) {
    if (!spareLink)
        spareLink = record;
    else
        memory.put(record);
}

void LinkEnvironment::dropSpares() {
    memory.put(spareLink);
    spareLink = nullptr;
    pool.dropSpares();
}

QK_API QKLINKENV QKInit(QKAllocator allocator, QKDeallocator deallocator, QKENV env) noexcept try {
    // Both functions are required, since the environment allocates and frees everything through
    // this pair.
    if (!allocator || !deallocator) return nullptr;
    corvinet::AllocatorPair pair{allocator, deallocator};
    LinkEnvironment* linkEnv = pair.make<LinkEnvironment>(env, pair);
    if (linkEnv) corvinet::enterLinkEnvironment(linkEnv);
    return linkEnv;
} catch (...) {
    return corvinet::exportFailed<QKLINKENV>(nullptr);
}

QK_API void QKDeinit(QKLINKENV linkEnv) noexcept try {
    if (!linkEnv) return;
    corvinet::leaveLinkEnvironment(linkEnv);
    // The pair is copied out first because the one stored in the environment is destroyed along
    // with the memory that holds it.
    corvinet::AllocatorPair(linkEnv->memory).destroy(linkEnv);
} catch (...) {
    corvinet::exportFailed(nullptr);
}

QK_API QKLINKENV QKLinkEnvironment(QKLINK link) noexcept try {
    return link ? link->linkEnv : nullptr;
} catch (...) {
    return corvinet::exportFailed<QKLINKENV>(link);
}

QK_API QKENV QKEnclosingEnvironment(QKLINKENV linkEnv) noexcept try {
    return linkEnv ? linkEnv->env : nullptr;
} catch (...) {
    return corvinet::exportFailed<QKENV>(nullptr);
}
