// A write that did not finish, found when its file is opened again: said
// before the file is shown, with the choice of what becomes of it.
#pragma once

#include "core/editor_state.h"

namespace morva {

// For each unfinished journal of the file just opened (newest first): says
// when it was written, what wrote it and how much, and asks whether to put
// the old bytes back, keep the file as it is, or look at it read-only
// first. A journal that may not be applied is said with its reason.
void offer_recovery(open_file& f);

}  // namespace morva
