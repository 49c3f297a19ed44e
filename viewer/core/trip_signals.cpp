/*
 * Runs chosen data blocks of a trip again through the loader's own odometry, then through a
 * detector, to get one block's magnetisation points or rail currents. MagnetBlock and JointBlock
 * share PutBlock, which reads a block into a reused buffer and moves the odometry on before the
 * detector gets the same three parts. StartEntry comes first, as it sets the route distance and
 * the distance per count the blocks are placed by. EndRun, which the destructor also calls, puts
 * the route distance back.
 */
#include "viewer/core/trip_signals.h"

#include <algorithm>

#include "analysis/load_from_orbbd.h"
#include "processing/joints.h"

namespace orb {

using namespace analysis;

TStreamTripSignals::TStreamTripSignals(const TInfoDB& Trip, TStreamORBBD& Loader) : fTrip(Trip), fLoader(Loader) {}

TStreamTripSignals::~TStreamTripSignals() { EndRun(); }

std::vector<double> TStreamTripSignals::ReadBlock(const TNumberRecord& Position) { return fLoader.ReadBlock(Position); }

std::vector<double> TStreamTripSignals::ReadBlockBPF(const TNumberRecord& Position) {
  return fLoader.ReadBlockBPF(Position);
}

std::int64_t TStreamTripSignals::DataBlocksCount() const {
  return fLoader.Files() ? fLoader.Files()->DataBlocksCount() : 0;
}

double TStreamTripSignals::OffsetKPI() const { return fLoader.Wagon() ? fLoader.Wagon()->OffsetKPI() : 0.0; }

void TStreamTripSignals::StartEntry(int Entry, double Distance) {
  // Only the first entry of a run saves the distance; saving again at a later entry would keep a
  // place the run itself had set.
  if (!fRunning) {
    fRunning = true;
    fSavedDistance = fLoader.Drawer().Distance();
  }
  fLoader.Drawer().SetDistance(Distance);
  if (TRailWagon* w = fLoader.Wagon()) {
    // The entry's own distance per count, as the loader placed its points.
    w->CalculateDistanceKoeff();
    // An Entry outside Data keeps the coefficient just calculated.
    if (Entry >= 0 && Entry < static_cast<int>(fTrip.Data.size()))
      analysis::UseDistancePerCount(*w, fTrip.Data[static_cast<std::size_t>(Entry)].distPerCount);
    w->Reset();
  }
}

const TORBDataBlock* TStreamTripSignals::PutBlock(std::int64_t Block) {
  TORBFiles* files = fLoader.Files();
  TRailWagon* wagon = fLoader.Wagon();
  if (!files || !wagon) return nullptr;
  // The pointer returned below leads into this buffer, so the next PutBlock overwrites what it
  // shows.
  if (!fBlock) fBlock = std::make_unique<TORBDataBlockTm>();
  files->GetBlock(Block, *fBlock);
  wagon->SetIndexes(-1, static_cast<std::int32_t>(Block));
  wagon->PutData(fBlock->Data.DSP_Part, fBlock->Data.SYN_Part, fBlock->Data.GEO_Part);
  return &fBlock->Data;
}

void TStreamTripSignals::MagnetBlock(std::int64_t Block, std::vector<TPointDMP>& Right, std::vector<TPointDMP>& Left) {
  Right.clear();
  Left.clear();
  TDMPDetector* dmp = fLoader.DMPDetector();
  if (!dmp) return;
  const TORBDataBlock* blk = PutBlock(Block);
  if (!blk) return;
  dmp->SetDecimKoeff(1);
  dmp->Reset();
  dmp->PutData(blk->DSP_Part, blk->SYN_Part, blk->GEO_Part);
  Right = dmp->PointsR();
  Left = dmp->PointsL();
}

void TStreamTripSignals::JointBlock(std::int64_t Block, TJointBlock& Out) {
  const TORBDataBlock* blk = PutBlock(Block);
  if (!blk) return;
  TRailWagon* wagon = fLoader.Wagon();
  // Made once and not reset here, unlike the magnetisation detector, which is reset for each
  // block.
  if (!fJoints) {
    fJoints = std::make_unique<TJointDetector>();
    fJoints->SetRailWagon(wagon);
  }
  fJoints->PutData(blk->DSP_Part, blk->SYN_Part, blk->GEO_Part);
  const auto r = fJoints->OscCurrRight();
  const auto l = fJoints->OscCurrLeft();
  for (std::size_t i = 0; i < Out.Right.size() && i < r.size(); ++i) {
    Out.Right[i] = r[i];
    Out.Left[i] = l[i];
  }
  Out.Distance = wagon->RouteDistance();
  Out.Ordinate = fLoader.Drawer().DistanceToOrdin(Out.Distance);
  Out.Direction = fLoader.Drawer().DirectOfMotion();
}

void TStreamTripSignals::EndRun() {
  if (!fRunning) return;
  fRunning = false;
  fLoader.Drawer().SetDistance(fSavedDistance);
}

}  // namespace orb
