// The private folder of links to the Gaviota tables that the library is handed. Its name carries
// the pid and start time of the process that made it, so that a later run can tell the folders of
// ended processes (a killed engine runs no exit handler) from those of running ones.
#pragma once

#include <string>

// Makes a fresh folder "talvero-gaviota-<pid>-<start>-XXXXXX" in the temporary folder, or in /tmp
// when that cannot take it (TMPDIR not a writable folder). The first one made by this process
// first removes what ended processes left there. Empty when no folder can be made.
std::string make_link_folder();

// Removes the folders in base that are named as above, are owned by this user, hold nothing but
// symbolic links and whose process is gone (no such pid, or a pid now used by a later process).
void remove_stale_link_folders(const std::string& base);

// Start time of a process in clock ticks after boot, as /proc tells it; 0 when unknown.
unsigned long long process_start_time(int pid);
