// The raw signals behind the viewer's signal pages: the oscillogram windows
// of a position and the re-processing of a stretch of data blocks, for the
// full-resolution magnetisation and the joint-detector charts (the trip's
// results keep only decimated magnetisation and no rail currents).
//
// TStreamTripSignals reads a trip through its loader: the loader's files,
// odometry, route and magnetisation detector, and a joint detector of its
// own. A run (StartEntry .. EndRun) moves the loader's route to the stretch
// and back; the odometry and detectors stay in the state of the last block
// (the loader resets them before its own use).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/resources_bd.h"

namespace orb {

namespace analysis {
class TStreamORBBD;
}
class TJointDetector;
struct TORBDataBlock;
struct TORBDataBlockTm;

// One block through the odometry and the joint detector.
struct TJointBlock {
  std::array<double, 25> Right{}, Left{};  // rail currents
  double Distance = 0;                    // route distance after the block, km
  double Ordinate = 0;                    // its ordinate, km
  int Direction = 1;                      // direction of motion
};

class ITripSignals {
 public:
  virtual ~ITripSignals() = default;
  // 9000 filtered ALSN samples of the six blocks ending at the position's
  // block (fewer at the trip's start; none for a bad position).
  virtual std::vector<double> ReadBlock(const analysis::TNumberRecord& Position) = 0;
  // 72000 raw samples of the same window.
  virtual std::vector<double> ReadBlockBPF(const analysis::TNumberRecord& Position) = 0;
  virtual std::int64_t DataBlocksCount() const = 0;
  // The receiver coils' offset from the odometry's reference, km.
  virtual double OffsetKPI() const = 0;

  // A run of re-processing: the odometry takes the distance per count of
  // route entry Entry and is reset, the route stands at Distance. Called
  // again when the run crosses into the next entry.
  virtual void StartEntry(int Entry, double Distance) = 0;
  // One block through the odometry and the magnetisation detector without
  // decimation: the points of the right and left rail.
  virtual void MagnetBlock(std::int64_t Block, std::vector<analysis::TPointDMP>& Right,
                           std::vector<analysis::TPointDMP>& Left) = 0;
  virtual void JointBlock(std::int64_t Block, TJointBlock& Out) = 0;
  // The route back where the run found it.
  virtual void EndRun() = 0;
};

class TStreamTripSignals final : public ITripSignals {
 public:
  TStreamTripSignals(const analysis::TInfoDB& Trip, analysis::TStreamORBBD& Loader);
  ~TStreamTripSignals() override;

  std::vector<double> ReadBlock(const analysis::TNumberRecord& Position) override;
  std::vector<double> ReadBlockBPF(const analysis::TNumberRecord& Position) override;
  std::int64_t DataBlocksCount() const override;
  double OffsetKPI() const override;
  void StartEntry(int Entry, double Distance) override;
  void MagnetBlock(std::int64_t Block, std::vector<analysis::TPointDMP>& Right,
                   std::vector<analysis::TPointDMP>& Left) override;
  void JointBlock(std::int64_t Block, TJointBlock& Out) override;
  void EndRun() override;

 private:
  // Reads the block and feeds it to the odometry.
  const TORBDataBlock* PutBlock(std::int64_t Block);

  const analysis::TInfoDB& fTrip;
  analysis::TStreamORBBD& fLoader;
  std::unique_ptr<TJointDetector> fJoints;
  std::unique_ptr<TORBDataBlockTm> fBlock;
  bool fRunning = false;
  double fSavedDistance = 0;
};

}  // namespace orb
