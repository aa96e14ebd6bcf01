// The block decoding of the selected tables that need it, on a thread of its own: Debian's 3-piece
// set takes under 2 ms, one 5-piece table one to three seconds, a whole 5-piece set minutes, which
// must not hold up the engine's start. A table is probed only once its blocks passed.
#pragma once

#include <cstdint>

#include "tablebases/gaviota_files.h"

// Forgets the tables of an earlier pass and starts decoding the blocks of selection.unchecked
// (the selection must outlive the pass). A damaged copy is reported and the next copy of the
// table is decoded in its place; when a link had to change, reopen is called once at the end,
// before those tables count as checked. Waits up to wait_ms for the whole pass.
void start_block_checks(GaviotaSelection& selection, void (*reopen)(), int wait_ms);

// Whether the pass of the last start has ended.
bool block_checks_finished();

// Stops a pass between two blocks and waits for its thread; what it had not passed stays unprobed.
void stop_block_checks();

// False while the blocks of that linked table are unchecked or were found damaged.
bool blocks_checked(uint32_t code);
