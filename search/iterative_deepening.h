// Iterative deepening lives in iterate.h.
#pragma once

#include "search/iterate.h"
