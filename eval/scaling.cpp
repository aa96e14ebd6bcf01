#include "eval/scaling.h"

// Stand-ins: every scaling function has no opinion until the endgame rules are written.
template <Colour S> int bishop_pawns_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int kqkrp_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int rook_file_pawns_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int kpkp_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int kqkp_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int krkp_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int krpkr_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int krppkrp_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int kbpkb_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int kbppkb_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int knpk_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int knpkb_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int kbpkn_scale(const Position&) { return SCALE_NO_OPINION; }
template <Colour S> int krpkb_scale(const Position&) { return SCALE_NO_OPINION; }

#define INSTANTIATE(fn)                     \
  template int fn<WHITE>(const Position&); \
  template int fn<BLACK>(const Position&);
INSTANTIATE(bishop_pawns_scale)
INSTANTIATE(kqkrp_scale)
INSTANTIATE(rook_file_pawns_scale)
INSTANTIATE(kpkp_scale)
INSTANTIATE(kqkp_scale)
INSTANTIATE(krkp_scale)
INSTANTIATE(krpkr_scale)
INSTANTIATE(krppkrp_scale)
INSTANTIATE(kbpkb_scale)
INSTANTIATE(kbppkb_scale)
INSTANTIATE(knpk_scale)
INSTANTIATE(knpkb_scale)
INSTANTIATE(kbpkn_scale)
INSTANTIATE(krpkb_scale)
#undef INSTANTIATE
