// NUMA placement: the node layout and its report, the map from worker to node, binding a worker
// thread to its node, node-local memory, and the pool rebuild when the placement options change.
#pragma once

#include <cstdint>
#include <string>

struct WorkerPool;

// Looks up libnuma at run time; without it every NUMA feature is off.
void resolve_kernel_functions();

// Sets numa_highest_node (0 = placement off), node_affinity and worker_node, and prints the NUMA
// report when there are several nodes.
void read_numa_layout(WorkerPool& pool);
// Fills node_affinity and prints one line per node; false when the layout cannot be read.
bool report_numa_nodes(WorkerPool& pool);
// Physical cores and logical processors on the NUMA nodes; false when the topology cannot be read.
bool count_cores(int& cores, int& logical);
// worker_node for the indices below min(logical, 128): with hyper-threading one worker per core
// is spread over the nodes before the second logical processors are used; the offset rotates.
void assign_worker_nodes(WorkerPool& pool, int nodes, int cores, int logical);
std::string numa_node_line(int node, int group, uint64_t mask);

// Runs on the worker's own thread; a failure is reported and the thread runs unbound.
void bind_worker_to_node(WorkerPool& pool, int worker_index);
// Binds pages that nobody has touched yet to the node; nothing without libnuma.
void place_on_node(void* memory, uint64_t length, int node);

// All workers, data blocks and follow-up tables made new, the layout read again.
void rebuild_worker_pool(WorkerPool& pool);
// Both return whether they rebuilt the pool (the main worker's data block is then a new one).
bool numa_offset_changed(WorkerPool& pool, int offset);
bool numa_enabled_changed(WorkerPool& pool, bool on);
