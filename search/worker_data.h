// One worker's private block: root position, ply records, move buffer, histories and caches.
#pragma once

#include "board/position.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/history.h"

constexpr int SPARE_RECORDS = 5;
constexpr int STACK_RECORDS = 1019;
constexpr int MOVE_BUFFER_SIZE = 8192;

struct WorkerData {
  Position root_position;
  PlyState spare[SPARE_RECORDS];
  PlyState stack[STACK_RECORDS];
  ScoredMove move_buffer[MOVE_BUFFER_SIZE];
  MoveHistory move_history;
  GainHistory gain_history;
  CounterMovePairs counter_moves;
  MaterialRecord material_cache[MATERIAL_CACHE_SIZE];
  PawnRecord pawn_cache[PAWN_CACHE_SIZE];
};
