// The branch catalogue and route travel: the catalogue of branch lines
// (TORBBranches), the bound events and route items, and the branch drawer's
// model with the route travel (TORBBranchDrawer).
#pragma once

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "branches/branch_lines_events.h"
