#include "search/hash_table.h"

HashTable hash_table;
