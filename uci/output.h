// The process-wide output lock: every UCI line is written whole under it.
#pragma once

#include <ostream>
#include <string>

constexpr int IO_LOCK = 0;
constexpr int IO_UNLOCK = 1;

// IO_LOCK enters the lock, IO_UNLOCK leaves it; the stream comes back so writes can be chained:
//   output_lock(std::cout, IO_LOCK) << "readyok" << std::endl;
//   output_lock(std::cout, IO_UNLOCK);
// The lock is recursive: a thread that holds it may print through helpers that take it again.
std::ostream& output_lock(std::ostream& os, int operation);

// Writes one line (a line end is added) to standard output under the lock and flushes it.
void uci_print_line(const std::string& line);

// Text taken from input (a command, an option name, a path), fit to echo inside a line: each
// control byte becomes a visible escape (\r, \n, \t, else \xHH), so no echo can end a line or
// start another for a reader, and a backslash is doubled, so a typed "\x00" never reads as a NUL
// byte. Bytes from 0x80 up (UTF-8) stay as they are.
std::string printable(const std::string& text);

// Writes the text as it stands (no line end added) to the stream under the lock, in one piece,
// and flushes it: for standard error, which a caller may have joined to standard output.
void print_whole(std::ostream& os, const std::string& text);
