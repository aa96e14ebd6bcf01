// Endgame scaling functions: each recognises drawish patterns of one material family and answers a
// scale for the strong side S, 0..200 (100 leaves the evaluation alone, 0 is a dead draw), or 255 when
// it has no opinion. The black-strong instance is the exact colour mirror of the white one.
#pragma once

#include "board/position.h"

constexpr int NO_SCALE_OPINION = 255;

template <Colour S> int bishop_pawns_scale(const Position& pos);
template <Colour S> int kqkrp_scale(const Position& pos);
template <Colour S> int rook_file_pawns_scale(const Position& pos);
template <Colour S> int kpkp_scale(const Position& pos);
template <Colour S> int kqkp_scale(const Position& pos);
template <Colour S> int krkp_scale(const Position& pos);
template <Colour S> int krpkr_scale(const Position& pos);
template <Colour S> int krppkrp_scale(const Position& pos);
template <Colour S> int kbpkb_scale(const Position& pos);
template <Colour S> int kbppkb_scale(const Position& pos);
template <Colour S> int knpk_scale(const Position& pos);
template <Colour S> int knpkb_scale(const Position& pos);
template <Colour S> int kbpkn_scale(const Position& pos);
template <Colour S> int krpkb_scale(const Position& pos);
