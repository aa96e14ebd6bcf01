// Endgame scaling functions: a scale for the strong side S, or SCALE_NO_OPINION.
#pragma once

#include "board/position.h"
#include "eval/endgames.h"

// The strong side is a template argument, so a caller picks the colour at compile time and the
// scale functions need no colour test of their own. These are declarations without bodies: a
// colour that is called must be instantiated where the bodies are, or the link fails.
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
