// Ending the program when memory runs out, without running any more of its code.
#include "support/out_of_memory.h"

#include <unistd.h>

// The debug log is written with one system call per message, so nothing of it is lost here.
void vesk_exit_out_of_memory() { _exit(1); }
