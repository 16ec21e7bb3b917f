// The cost of storing a game's score in a full player file: StoreScore run by processes that
// are nodes in all but their terminal, beside the least that a store must cost: under the same
// kind of lock, the file of the same size read and rewritten crash-safe, its owner and mode kept.
#pragma once

#include <cstdint>
#include <string>

struct StoreFigures {
  double MedianUs = 0;            // one node's StoreScore with 99 records
  double FloorMedianUs = 0;       // one read and rewrite of the same bytes
  double NineNodesPerSecond = 0;  // stores a second, nine nodes storing at once
  double FloorNinePerSecond = 0;  // rewrites a second, nine processes at once
};

StoreFigures MeasureStoreCost(int samples, int seconds);

// A store in a player file of 99 records followed by tailBytes of other bytes, which the store
// keeps: how long it holds the lock, and how much its peak resident memory grows; beside the
// least such a store must do, the file copied under the lock to a new one in pieces, flushed
// and renamed over the old one.
struct TailStoreFigures {
  double LockMs = 0;
  double FloorLockMs = 0;
  double PeakGrowthKiB = 0;
  double FloorPeakGrowthKiB = 0;
};
TailStoreFigures MeasureTailStore(std::uint64_t tailBytes);

// Today as the door writes a date.
std::string TodayText();
