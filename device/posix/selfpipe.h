#pragma once

// A self-pipe: a signal handler writes a byte into it, so that a poll()
// waiting for a key or an event also wakes up for the signal.
struct selfpipe {
    int ends[2] = {-1, -1};
};
bool openselfpipe(selfpipe* pipe);  // both ends non-blocking and closed on exec
void closeselfpipe(selfpipe* pipe);
void wakeselfpipe(const selfpipe& pipe);  // safe in a signal handler
void drainselfpipe(const selfpipe& pipe);
