// The name of this build: start-up banner and the "id" lines of the "uci" reply.
#pragma once

#include <string>

// The fixed product line of this build, e.g. "Talvero 5.01 Quorel x64-pext".
std::string product_line();

// Two lines, each with its line end: the product line, then "id author <author>" (id form) or
// the copyright line (banner form).
std::string engine_banner(bool id_form);
