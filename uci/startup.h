// The engine's start-up tables, shared by the program and the tools and tests that search or evaluate.
#pragma once

// Computes every table once, in a fixed order: board masks and keys, search tables, evaluation
// tables, the KPK bitbase, then the tables built from the parameter data.
void init_engine_tables();
