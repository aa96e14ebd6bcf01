/*
 * Finds out at run time which processors belong to which NUMA node and uses that to pin worker
 * threads and place memory. The libnuma lookup must run first: the layout and memory steps test
 * the pointers it fills and give up while they are null. Reading the layout fills the pool's
 * processor sets and worker map, which each thread's binding then uses. A highest node of 0 means
 * placement is off, and the option changes judge by it whether to rebuild.
 */
#include "search/numa.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "search/workers.h"
#include "uci/output.h"

namespace {

// libnuma's entry points; null while the library is missing.
void* numa_library = nullptr;
int (*numa_max_node_fn)() = nullptr;
int (*numa_node_of_cpu_fn)(int) = nullptr;
void (*numa_tonode_memory_fn)(void*, size_t, int) = nullptr;

template <typename Fn>
void look_up(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(dlsym(numa_library, name));
}

int configured_cpus() {
  // Configured processors include offline ones, so a gap in the numbering does not hide those
  // above it. A result of -1 becomes 0 and the loops do not run; the upper limit keeps indices
  // inside a cpu_set_t.
  const long n = sysconf(_SC_NPROCESSORS_CONF);
  return int(std::clamp<long>(n, 0, CPU_SETSIZE));
}

}  // namespace

void resolve_kernel_functions() {
#if TALVERO_QUOREL && TALVERO_64BIT
  if (!numa_library) numa_library = dlopen("libnuma.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!numa_library) return;
  int (*numa_available_fn)() = nullptr;
  look_up(numa_available_fn, "numa_available");
  look_up(numa_max_node_fn, "numa_max_node");
  look_up(numa_node_of_cpu_fn, "numa_node_of_cpu");
  look_up(numa_tonode_memory_fn, "numa_tonode_memory");
  // libnuma must be asked first whether the system has NUMA at all.
  if (!numa_available_fn || numa_available_fn() < 0) {
    // Null pointers make a system without NUMA look like one without the library to all later
    // tests.
    numa_max_node_fn = nullptr;
    numa_node_of_cpu_fn = nullptr;
    numa_tonode_memory_fn = nullptr;
  }
#endif
}

void read_numa_layout(WorkerPool& pool) {
  pool.numa_highest_node = 0;
  if (!numa_max_node_fn) return;
  const int highest = numa_max_node_fn();
  if (highest <= 0) return;
  pool.numa_highest_node = std::min(highest, MAX_NUMA_NODES - 1);
  const int nodes = pool.numa_highest_node + 1;
  uci_print_line("info string NUMA configuration with " + std::to_string(nodes) + " nodes, offset " +
                 std::to_string(pool.numa_offset));

  int cores = 0, logical = 0;
  if (!report_numa_nodes(pool) || !count_cores(cores, logical)) {
    uci_print_line("info string Error while reading Logical Processor Information");
    pool.numa_highest_node = 0;
    return;
  }
  uci_print_line("info string " + std::to_string(cores) + " cores with " + std::to_string(logical) +
                 " logical processors detected");
  assign_worker_nodes(pool, nodes, cores, logical);
}

std::string numa_node_line(int node, int group, uint64_t mask) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(mask));
  return "info string NUMA node " + std::to_string(node) + " in group " + std::to_string(group) +
         " processor mask " + hex;
}

bool report_numa_nodes(WorkerPool& pool) {
  if (!numa_node_of_cpu_fn) return false;
  for (cpu_set_t& set : pool.node_affinity) CPU_ZERO(&set);
  bool any = false;
  const int cpus = configured_cpus();
  for (int cpu = 0; cpu < cpus; ++cpu) {
    const int node = numa_node_of_cpu_fn(cpu);
    if (node < 0 || node >= MAX_NUMA_NODES) continue;
    CPU_SET(cpu, &pool.node_affinity[node]);
    any = true;
  }
  if (!any) return false;
  // Processors come in groups of 64 as in the mask of the report; a node is shown by the group of
  // its first processor.
  for (int node = 0; node <= pool.numa_highest_node; ++node) {
    const cpu_set_t& set = pool.node_affinity[node];
    int first = 0;
    while (first < cpus && !CPU_ISSET(first, &set)) ++first;
    if (first == cpus) continue;
    const int group = first / 64;
    // The printed mask covers this one group, while node_affinity keeps processors of other groups
    // too. A node with processors 70 and 71 has first 70 and group 1, and bits 6 and 7 give a mask
    // ending in c0.
    uint64_t mask = 0;
    for (int bit = 0; bit < 64 && group * 64 + bit < cpus; ++bit)
      if (CPU_ISSET(group * 64 + bit, &set)) mask |= uint64_t(1) << bit;
    uci_print_line(numa_node_line(node, group, mask));
  }
  return true;
}

bool count_cores(int& cores, int& logical) {
  if (!numa_node_of_cpu_fn) return false;
  // A physical core is known by the list of its hardware threads, the same for each of them.
  std::set<std::string> sibling_lists;
  logical = 0;
  const int cpus = configured_cpus();
  for (int cpu = 0; cpu < cpus; ++cpu) {
    const int node = numa_node_of_cpu_fn(cpu);
    if (node < 0) continue;
    // An offline processor has no topology and takes no worker.
    std::ifstream in("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list");
    std::string siblings;
    if (!std::getline(in, siblings) || siblings.empty()) continue;
    // If processors 0 and 4 share a core, both read the same list: the set keeps one entry while
    // logical grows by 2.
    sibling_lists.insert(siblings);
    ++logical;
  }
  cores = int(sibling_lists.size());
  return logical > 0;
}

void assign_worker_nodes(WorkerPool& pool, int nodes, int cores, int logical) {
  // Two logical processors per core double the step, so the nodes are gone through twice. With 2
  // nodes, 8 cores, 16 logical processors and offset 0, workers 0-3 get node 0, 4-7 node 1, 8-11
  // node 0 and 12-15 node 1; with f at 1, workers 0-7 would all land on node 0.
  const unsigned f = cores * 2 == logical ? 2 : 1;
  const int workers = std::min(logical, MAX_WORKERS);
  for (int i = 0; i < workers; ++i)
    pool.worker_node[i] =
        int((f * unsigned(nodes) * unsigned(i) / unsigned(logical) + unsigned(pool.numa_offset)) % unsigned(nodes));
}

void bind_worker_to_node(WorkerPool& pool, int worker_index) {
  const int node = pool.worker_node[worker_index];
  // The error number is the return value, not errno; an empty processor set is refused with
  // EINVAL.
  const int error = pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), &pool.node_affinity[node]);
  if (error)
    uci_print_line("info string Error " + std::to_string(error) + " while setting affinity for thread " +
                   std::to_string(worker_index));
}

void place_on_node(void* memory, uint64_t length, int node) {
  if (numa_tonode_memory_fn) numa_tonode_memory_fn(memory, size_t(length), node);
}

void rebuild_worker_pool(WorkerPool& pool) {
  shutdown_worker_pool(pool);
  pool.numa_highest_node = 0;
  init_worker_pool(pool);
}

bool numa_offset_changed(WorkerPool& pool, int offset) {
  if (pool.numa_highest_node == 0 || offset == pool.numa_offset) return false;
  rebuild_worker_pool(pool);
  return true;
}

bool numa_enabled_changed(WorkerPool& pool, bool on) {
  // Equal sides mean a change is wanted: on while the highest node is 0, or off while it is above
  // 0.
  if (on != (pool.numa_highest_node == 0)) return false;
  rebuild_worker_pool(pool);
  return true;
}
