# Runs the perft tool on a few known counts; the leaf count is the last line it prints.
cmake_policy(SET CMP0007 NEW)
set(CASES
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|4|197281|"
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|3|97862|"
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|5|674624|"
  "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9|3|12189|chess960")
foreach(c ${CASES})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 fen)
  list(GET parts 1 depth)
  list(GET parts 2 expected)
  list(GET parts 3 mode)
  if(mode)
    execute_process(COMMAND ${PERFT} "${fen}" ${depth} ${mode} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  else()
    execute_process(COMMAND ${PERFT} "${fen}" ${depth} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  endif()
  string(STRIP "${out}" out)
  string(REGEX MATCH "[^\n]*$" last "${out}")
  if(NOT rc EQUAL 0 OR NOT last STREQUAL expected)
    message(FATAL_ERROR "perft ${fen} depth ${depth}: got '${last}' (exit ${rc}), expected ${expected}")
  endif()
endforeach()
message(STATUS "perft smoke: all counts match")
