// TEMPORARY: operations whose owners have not landed yet. Each owner deletes its stand-in (here
// and in stand_ins.cpp) when the real operation arrives.
#pragma once

#include <istream>

#include "board/position.h"

void large_page_test();
