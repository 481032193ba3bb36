// Start-corner and direction codes of planar milling and surface contouring, and how
// they follow a face whose parameter space was swapped or reversed. Shared by the CAM
// geometry steps and by the geometry conversion that re-orients CAM references of a
// converted face.
//
// Corner codes 1..8: 1 and 2 the corner (u min, v min), 3 and 4 (u max, v min), 5 and
// 6 (u max, v max), 7 and 8 (u min, v max); of a corner's two codes the odd one starts
// nearer the edge of constant v, the even one nearer the edge of constant u.
// Direction codes 1..4: 1 and 2 along u, 3 and 4 along v.
#pragma once

namespace varnel::cam {

// Corner codes 1..8 under the seven orientations other than the identity; row
// swap * 4 + u reversal * 2 + v reversal - 1.
constexpr int kCornerCodePermutations[7][8] = {
    {7, 8, 5, 6, 3, 4, 1, 2},  // v reversed
    {3, 4, 1, 2, 7, 8, 5, 6},  // u reversed
    {5, 6, 7, 8, 1, 2, 3, 4},  // u and v reversed
    {2, 1, 8, 7, 6, 5, 4, 3},  // swapped
    {4, 3, 6, 5, 8, 7, 2, 1},  // swapped, v reversed
    {8, 7, 2, 1, 4, 3, 6, 5},  // swapped, u reversed
    {6, 5, 4, 3, 2, 1, 8, 7},  // swapped, u and v reversed
};

// The row of an orientation (flags 0 or 1), null for the identity.
inline const int* corner_code_row(int swap, int u_reversed, int v_reversed) {
  const int index = (swap != 0 ? 4 : 0) + (u_reversed != 0 ? 2 : 0) + (v_reversed != 0 ? 1 : 0);
  return index == 0 ? nullptr : kCornerCodePermutations[index - 1];
}

// A region of one row or one column under any change of orientation.
constexpr int kStripCornerCodes[8] = {7, 8, 5, 6, 3, 4, 1, 2};

// Direction codes 1..4 when both direction-use flags are in force, by swap, u reversal
// and v reversal (index swap * 4 + u reversal * 2 + v reversal).
constexpr int kDirectionCodePermutations[8][4] = {
    {1, 2, 3, 4}, {1, 2, 4, 3}, {2, 1, 3, 4}, {2, 1, 4, 3},
    {3, 4, 1, 2}, {3, 4, 2, 1}, {4, 3, 1, 2}, {4, 3, 2, 1},
};

// A direction (u, v) in the old parameter space and its two-valued sense code (1 or
// 2) carried over: without swap a reversed direction changes sign and v reversal
// turns the sense; with swap the components exchange (each new one negated when its
// direction is reversed) and the sense turns unless u is reversed. Answers the code.
inline int reorient_direction(int swap, int u_reversed, int v_reversed, const double in[2], double out[2], int code) {
  const double u = in[0], v = in[1];
  if (swap == 0) {
    out[0] = u_reversed != 0 ? -u : u;
    out[1] = v_reversed != 0 ? -v : v;
    return v_reversed != 0 ? 3 - code : code;
  }
  out[0] = u_reversed != 0 ? -v : v;
  out[1] = v_reversed != 0 ? -u : u;
  return u_reversed == 0 ? 3 - code : code;
}

}  // namespace varnel::cam
