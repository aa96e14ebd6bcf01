// Position index within a sub-table: symmetry reduction, leading groups, ordinary groups.
#pragma once

#include <cstdint>

#include "tablebases/syzygy_format.h"

void init_syzygy_index_tables();

uint64_t tb_binomial(int n, int k);
// Square of the leading pawn's flap order (smaller comes first) and its file class a/h=0 .. d/e=3.
int tb_pawn_flap(int sq);
int tb_file_class(int sq);

// Sizes the groups of a sub-table from its piece list and order values; false when inconsistent.
bool setup_sub_table_groups(SubTable& s, const TableFile& t);

// Index of the position whose squares, collected in the sub-table's piece order, are in pos[].
// Pawn tables expect the leading pawn (smallest flap) in pos[0]. The squares are modified.
uint64_t tb_encode_pawnless(const SubTable& s, const TableFile& t, uint8_t* pos);
uint64_t tb_encode_pawns(const SubTable& s, const TableFile& t, uint8_t* pos);
