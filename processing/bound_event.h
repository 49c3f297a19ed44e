// Bound events: the records live with the branch catalogue's bound-event queue.
#pragma once

#include "branches/branch_lines_events.h"
