// The main worker's search: root set-up, hand-over to the helpers, the end of the search and
// "bestmove"; and the input thread's side of stopping and "ponderhit".
#pragma once

#include "search/workers.h"

// The search operation of the main worker.
void think(MainWorker* main);

// A search of the main worker that ends within this many milliseconds has its lines printed at the end.
constexpr int64_t QUICK_SEARCH_MS = 102;

// After the search: the worker whose first root line is played (settled: the root was decided
// without a search).
SearchWorker* choose_result(MainWorker& main, bool settled);

// "ponderhit" while the search still runs normally: new hash generation and a rescaled optimum.
void apply_ponderhit();

// The "ponder" field of search_limits, which the input thread clears on "ponderhit".
bool limits_ponder();

// A depth, node, mate, time or strength limit was reached. The workers stop; in infinite or ponder
// mode "bestmove" is still held back until "stop" or "ponderhit".
void stop_on_limit();
// The time rules decided that the search is over: in ponder mode it goes on until "ponderhit" or
// "stop" and only marks that it waits; otherwise it stops.
void halt_search();

// Input thread: "stop", "quit" and "ucinewgame" end the search and release a held "bestmove".
void release_search();
// Input thread: "ponderhit"; race-free against the main worker's decision to wait. True when it
// acted as "stop" on a search that waited for it.
bool handle_ponderhit();
