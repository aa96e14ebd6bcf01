// The root narrowed, and decided when it can be, by the endgame tables before any search.
#pragma once

#include "board/position.h"
#include "search/workers.h"

// Probes the root and its moves (pos is the main worker's root position) and keeps the root lines
// the tables allow; true when one line is left and decides the root: that line then carries its
// depth, its score and, in analysis mode with a distance-to-mate score, the whole mate line.
bool root_tablebase_filter(MainWorker& main, Position& pos);
