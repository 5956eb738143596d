/*
 * Keeps two singly linked lists threaded through each record's nextLive field, pushed at the front
 * and searched linearly, and numbers links in each link environment's registry. Every function
 * holds the one mutex for its whole body, so the walk in unregisterLink never meets a registry
 * while another thread changes it.
 */
#include "LiveHandles.h"

#include "Environment.h"
#include "Link.h"
#include "LinkEnvironment.h"

#include <mutex>
#include <new>

namespace corvinet {
namespace {

std::mutex liveMutex;
QKEnvironment* liveEnvironments = nullptr;
LinkEnvironment* liveLinkEnvironments = nullptr;

// Unlinks `item` from the list at `head`; false when it is not on it.
template <class T>
bool unlinkFrom(T*& head, T* item) {
    // Walking by pointer-to-pointer unlinks the head and an inner record the same way; clearing
    // item->nextLive leaves the removed record pointing nowhere.
    for (T** at = &head; *at; at = &(*at)->nextLive) {
        if (*at != item) continue;
        *at = item->nextLive;
        item->nextLive = nullptr;
        return true;
    }
    return false;
}

} // namespace

void enterEnvironment(QKENV env) {
    std::lock_guard lock(liveMutex);
    env->nextLive = liveEnvironments;
    liveEnvironments = env;
}

bool leaveEnvironment(QKENV env) {
    std::lock_guard lock(liveMutex);
    return unlinkFrom(liveEnvironments, env);
}

bool isLiveEnvironment(QKENV env) {
    std::lock_guard lock(liveMutex);
    for (const QKEnvironment* live = liveEnvironments; live; live = live->nextLive)
        if (live == env) return true;
    return false;
}

void enterLinkEnvironment(LinkEnvironment* linkEnv) {
    std::lock_guard lock(liveMutex);
    linkEnv->nextLive = liveLinkEnvironments;
    liveLinkEnvironments = linkEnv;
}

void leaveLinkEnvironment(LinkEnvironment* linkEnv) {
    std::lock_guard lock(liveMutex);
    unlinkFrom(liveLinkEnvironments, linkEnv);
}

bool registerLink(QKLINK link) {
    std::lock_guard lock(liveMutex);
    LinkEnvironment& linkEnv = *link->linkEnv;
    // The number is taken before the insert; if emplace throws, the increment is undone, so with
    // lastNumber 4 a failed try at 5 leaves 4 for the next link.
    int32_t number = ++linkEnv.lastNumber;
    try {
        linkEnv.registry.emplace(number, link);
    } catch (const std::bad_alloc&) {
        --linkEnv.lastNumber;
        return false;
    }
    link->number = number;
    return true;
}

bool unregisterLink(QKLINK link) {
    std::lock_guard lock(liveMutex);
    // Searches every live link environment and compares only the stored pointers, so `link` is
    // never dereferenced here; the first match is erased and the search stops.
    for (LinkEnvironment* linkEnv = liveLinkEnvironments; linkEnv; linkEnv = linkEnv->nextLive) {
        for (auto at = linkEnv->registry.begin(); at != linkEnv->registry.end(); ++at) {
            if (at->second != link) continue;
            linkEnv->registry.erase(at);
            return true;
        }
    }
    return false;
}

} // namespace corvinet
