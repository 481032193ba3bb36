// Record types and old link sub-records of routing entities. A link is a pair of
// record codes: the first lists what the owner refers to, its partner (the first
// plus 536870912) what refers to the owner. Pairs kept in the host's record-code
// table are named by their table indexes (index N and N + 1).
#pragma once

#include "zjhost/rm.h"

namespace varnel::route {

constexpr int kPartnerOffset = 536870912;

// Literal first codes (the partner is the first code plus kPartnerOffset).
constexpr int kConnectionPorts = 67180417;
constexpr int kOldSegmentFollowCurve = 67180801;
constexpr int kOldSegmentEndRcps = 67180897;
constexpr int kDiscontinuityCornerSegments = 67205249;
constexpr int kStockSweepFeatures = 134290209;
constexpr int kOldSegmentConvertedLink = 201398081;
constexpr int kOldBendCornerSegments = 201398113;
constexpr int kStockStockData = 201399905;
constexpr int kStockSegments = 335617505;
constexpr int kMiterCornerSegments = 335640449;
constexpr int kConnectionConvertedMark = 335640769;
constexpr int kStockSweepCompanion = 402747873;
constexpr int kStockDataStocks = 402749537;
constexpr int kOldSegmentCarriedList = 469834145;
constexpr int kOldBendCornerObsolete = 469838433;

constexpr int partner_of(int first) { return first + kPartnerOffset; }

// Table indexes of pairs read from the host's record-code table.
constexpr int kIdxOldBendCornerBendSegment = 374;  // 375 on a segment lists its corners
constexpr int kIdxCornerRcp = 384;
constexpr int kIdxOldDerive = 396;                 // position, port or RCP
constexpr int kIdxOldSegmentRcps = 406;
constexpr int kIdxInteriorSegment = 410;
constexpr int kIdxCopeCornerOldCope = 1892;
constexpr int kIdxMiterCornerDeleted = 1910;
constexpr int kIdxMiterCornerSegments = 1912;
constexpr int kIdxCopeCornerStocks = 1924;
constexpr int kIdxDiscontinuityCornerSegments = 1928;
constexpr int kIdxConnectionPorts = 1932;

// Subtypes.
constexpr int kRouteWire = 1;
constexpr int kRouteHarness = 2;
constexpr int kRouteObsoleteFormboard = 4;
constexpr int kRouteObsolete = 7;
constexpr int kStockOverstock = 1;
constexpr int kCornerOldBend = 0;
constexpr int kCornerMiter = 1;
constexpr int kCornerCope = 2;
constexpr int kCornerDiscontinuity = 3;
constexpr int kCornerSkipped = 4;

// Record types that rm.h does not name as routing entities.
constexpr int kTypeTabularNote = 165;
constexpr int kTypeRouteObject = 168;
constexpr int kTypeDesignRule = 188;

}  // namespace varnel::route
