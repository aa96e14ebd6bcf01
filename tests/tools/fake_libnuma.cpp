// A stand-in for libnuma that describes two NUMA nodes, processors alternating between them, so
// that the engine's multi-node placement runs on a machine with one node. The black-box NUMA test
// builds it as libnuma.so.1 and puts it first on the library path.
#include <cstddef>

extern "C" {
int numa_available() { return 0; }
int numa_max_node() { return 1; }
int numa_node_of_cpu(int cpu) { return cpu < 0 ? -1 : cpu % 2; }
void numa_tonode_memory(void*, size_t, int) {}
}
