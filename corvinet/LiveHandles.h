#pragma once

// The environments and link environments that exist, process-wide, so that a handle that was
// already ended is recognised without being touched: a second QKClose of a link, or one
// QKDeinitialize more than QKInitialize, answers its failure value and changes nothing.
//
// Both lists run through the records themselves (no memory of their own); one lock guards
// them and every change of a link environment's registry, because a lookup walks the
// registries of all link environments, which other threads may be using. A handle is an
// address: once a closed link's record is reused for a new link, the old handle names the new
// link.

#include "corvinet/corvinet.h"

struct LinkEnvironment;

namespace corvinet {

void enterEnvironment(QKENV env);
// Takes `env` off the list; false when it was not on it (it had ended), so that exactly one
// caller ends it.
bool leaveEnvironment(QKENV env);
bool isLiveEnvironment(QKENV env);

void enterLinkEnvironment(LinkEnvironment* linkEnv);
void leaveLinkEnvironment(LinkEnvironment* linkEnv);

// Enters `link` in its link environment's registry under the next link number; false when
// memory runs out.
bool registerLink(QKLINK link);
// Looks `link` up in the registries of the live link environments and removes it; false when
// none holds it (it was closed already), so that exactly one caller destroys it. `link` is not
// read unless a registry holds it.
bool unregisterLink(QKLINK link);

} // namespace corvinet
