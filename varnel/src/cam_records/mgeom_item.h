// The geometry item image: the host block `mgeom` holds one item of a CAM geometry
// entity at a time, read and written by the host's item routines. Byte offsets of
// its words as the CAM conversion steps use them.
#pragma once
#include <cstddef>

namespace varnel::cam::mgeom {

constexpr const char* kBlock = "mgeom";
constexpr std::size_t kImageBytes = 524;

// Reals: two parameter pairs or a parameter box (u min, u max, v min, v max), two more.
constexpr std::size_t kReals = 248;
constexpr int kRealCount = 12;
constexpr std::size_t kReal1 = 248;  // start u, box u min
constexpr std::size_t kReal2 = 256;  // start v, box u max
constexpr std::size_t kReal3 = 264;  // end u, box v min
constexpr std::size_t kReal4 = 272;  // end v, box v max

// Ints.
constexpr std::size_t kInts = 440;
constexpr int kIntCount = 12;
constexpr std::size_t kItemKind = 440;   // item kind; 1 on a class-8 item: box already mapped
constexpr std::size_t kDriveKind = 444;  // drive geometry kind
constexpr std::size_t kDrive1 = 448;     // first direction code, or the operation subtype
constexpr std::size_t kDrive2 = 452;     // drive method, end-placed subtype or direction code
constexpr std::size_t kDrive3 = 456;     // second direction code, or the start-corner code
constexpr std::size_t kDrive4 = 460;     // contour word, or the grid's rows
constexpr std::size_t kDrive5 = 464;     // u direction-use flag, or the grid's columns
constexpr std::size_t kDrive6 = 468;     // v direction-use flag
constexpr std::size_t kUseFlagU = 476;   // direction-use flags of an operation's last item
constexpr std::size_t kUseFlagV = 480;

constexpr std::size_t kEntity = 488;    // tag of the entity the item references (0 none)
constexpr std::size_t kGeometry = 496;  // tag of the CAM geometry entity read or written

// Item classes of the item routines.
constexpr int kDriveItems = 2;
constexpr int kBoxItems = 8;

}  // namespace varnel::cam::mgeom
