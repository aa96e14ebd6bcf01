// Endgame value functions: the exact score of a recognised material combination, side to move's view.
#pragma once

#include "board/position.h"

template <Colour S> Score mating_material_eval(const Position& pos);
template <Colour S> Score kpk_eval(const Position& pos);
template <Colour S> Score knn_eval(const Position& pos);
template <Colour S> Score kbn_eval(const Position& pos);
template <Colour S> Score kqkr_eval(const Position& pos);
