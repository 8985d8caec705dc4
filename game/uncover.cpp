// Uncovering a stone; an empty one floods its region through the cube.
// Nothing here draws: the layer view shows what changed (UncoverStone).
#include "game/cube.h"

// The flood works on rows of the cube as bit masks (bit x of row (y, z)):
// the region grows by one stone in every direction at a time, through the
// covered empty unmarked stones, until it grows no more; then it and every
// unmarked covered stone around it is uncovered. This opens the same
// stones as expanding from stone to stone, in a few microseconds.
using RowMask = uint16_t;

static RowMask Spread(RowMask r) { return RowMask(r | r << 1 | r >> 1); }

// The region and all stones touching it, within the play range.
static void Grow(const RowMask (&region)[12][12], RowMask (&out)[12][12], RowMask range) {
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++) {
      RowMask r = 0;
      for (int dz = -1; dz <= 1; dz++)
        for (int dy = -1; dy <= 1; dy++) r |= region[z + dz][y + dy];
      out[z][y] = Spread(r) & range;
    }
}

void FloodUncover(uint8_t z0, uint8_t y0, uint8_t x0) {
  RowMask empty[12][12] = {}, covered[12][12] = {}, region[12][12] = {}, grown[12][12] = {};
  const RowMask range = RowMask(((1u << DimX) - 1) << 1);
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (int x = 1; x <= DimX; x++) {
        if (Marks[MarkIndex(x, y, z)] != 0) continue;
        uint8_t v = Cube[CubeIndex(x, y, z)];
        if (v == 0) empty[z][y] |= RowMask(1u << x);
        if (v < UncoveredOffset) covered[z][y] |= RowMask(1u << x);
      }
  region[z0][y0] = RowMask(1u << x0);
  for (bool changed = true; changed;) {
    changed = false;
    Grow(region, grown, range);
    for (int z = 1; z <= DimZ; z++)
      for (int y = 1; y <= DimY; y++) {
        RowMask next = region[z][y] | (grown[z][y] & empty[z][y]);
        changed |= next != region[z][y];
        region[z][y] = next;
      }
  }
  Grow(region, grown, range);
  for (int z = 1; z <= DimZ; z++)
    for (int y = 1; y <= DimY; y++)
      for (RowMask open = grown[z][y] & covered[z][y]; open; open &= RowMask(open - 1)) {
        uint8_t& c = Cube[CubeIndex(__builtin_ctz(open), y, z)];
        c = uint8_t(c + UncoveredOffset);
      }
}

void OpenStone(int x, int y, int z) {
  uint8_t& v = Cube[CubeIndex(x, y, z)];
  if (v == 0) {
    v = UncoveredOffset;
    FloodUncover(uint8_t(z), uint8_t(y), uint8_t(x));
  } else if (v <= 26) {
    v = uint8_t(v + UncoveredOffset);
  }
}
