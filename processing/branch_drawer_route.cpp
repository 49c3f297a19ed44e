/*
 * Passes an ordinate notation to the drawer, replacing codes above ordntpKMM with ordntpSCB.
 */
#include "processing/branch_drawer_route.h"

namespace orb {

std::string TBranchDrawerRoute::OrdinString(std::uint8_t aOrdinType) const {
  TOrdinType type = aOrdinType <= ordntpKMM ? static_cast<TOrdinType>(aOrdinType) : ordntpSCB;
  return fDrawer.OrdinString(type);
}

}  // namespace orb
