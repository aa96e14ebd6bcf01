// A stand-in for libnuma that describes several NUMA nodes (FAKE_NUMA_NODES, default 2) with the
// processors dealt out in turn (processor c on node c mod n), so that the engine's multi-node
// placement runs on a machine with one node. The black-box NUMA test builds it as libnuma.so.1
// and puts it first on the library path.
#include <cstddef>
#include <cstdlib>

namespace {

int fake_nodes() {
  const char* text = std::getenv("FAKE_NUMA_NODES");
  const int n = text ? std::atoi(text) : 2;
  return n > 0 ? n : 2;
}

}  // namespace

extern "C" {
int numa_available() { return 0; }
int numa_max_node() { return fake_nodes() - 1; }
int numa_node_of_cpu(int cpu) { return cpu < 0 ? -1 : cpu % fake_nodes(); }
void numa_tonode_memory(void*, size_t, int) {}
}
