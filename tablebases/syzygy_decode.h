// Decompression of a sub-table's values: pair dictionary over a canonical prefix code.
#pragma once

#include <cstdint>

#include "tablebases/syzygy_format.h"

// Computes the symbol lengths and code bases; false when the dictionary is damaged.
bool prepare_sub_table_decoder(SubTable& s);

// The stored value number idx; false when the data does not decode within the table.
bool decode_sub_table_value(const SubTable& s, uint64_t idx, int& value);
