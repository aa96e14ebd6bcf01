// The progress output lives with the report of the search.
#pragma once

#include "search/report.h"
