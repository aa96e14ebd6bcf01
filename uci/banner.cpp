/*
 * Builds the product line from compile-time settings and wraps it in a two-line text for either
 * the start-up banner or the id reply.
 */
#include "uci/banner.h"

#include "board/types.h"

namespace {
const char* const AUTHOR_LINE = "The Talvero developers";
}

std::string product_line() {
  std::string line = "Talvero 5.01 ";
  if (TALVERO_QUOREL) line += "Quorel ";
  line += TALVERO_64BIT ? "x64" : "w32";
  // Tested first, so a build with both settings shows only "-pext".
  if (TALVERO_PEXT)
    line += "-pext";
  else if (TALVERO_POPCNT)
    line += "-popc";
  return line;
}

std::string engine_banner(bool id_form) {
  std::string text = product_line();
  text += "\n";
  text += id_form ? "id author " : "Copyright (C) 2016 ";
  text += AUTHOR_LINE;
  text += "\n";
  return text;
}
