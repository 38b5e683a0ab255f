// Ending the program when memory runs out.
#pragma once

// Ends the process with status 1 at once, after the caller logged why. No exit handler or
// destructor runs: the audio thread may still be mixing sources that they would free.
[[noreturn]] void vesk_exit_out_of_memory();
