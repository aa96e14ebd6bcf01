// The engine's start-up tables, shared by the program and the tools and tests that search or evaluate.
#pragma once

// Computes every table once, in a fixed order: board masks and keys, search tables, evaluation
// tables, the KPK bitbase, then the tables built from the parameter data. With `kpk_beside` the
// KPK bitbase, which takes longer than all the rest, is built on a thread of its own.
void init_engine_tables(bool kpk_beside = false);
// Waits for what start-up left running: the KPK bitbase and the table's first touch.
void finish_start_up();
