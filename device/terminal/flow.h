#pragma once

#include <cstddef>

// Output flow control: one frame at a time in flight. After each frame the terminal is asked
// for a status report; no frame is sent until it answers, so that a slow link holds at most
// one frame in its buffers, and the frames presented meanwhile are not sent at all: the
// answer brings the latest. A terminal that did not answer the request at start is not
// waited for; one whose answer is overdue has its frames sent without waiting until it has
// answered again. Pure: the status reports decoded so far and the time (in milliseconds, of
// any steady clock) come in, what to do goes out; the terminal device sends and reads.

// The answer to a frame's request is waited for this long, and a round trip more, and the
// time its bytes take at 64 kbit/s (8 bytes a millisecond): a terminal slower than that is
// taken to have stopped answering.
inline constexpr long flowanswerwaitms = 1000;
inline constexpr long flowslowestbytesperms = 8;

struct flowcontrol {
    bool answers = false;      // the terminal answered the status request at start
    unsigned long base = 0;    // reports decoded before the first frame's request
    unsigned long asked = 0;   // requests sent after frames since then
    bool pending = false;      // a frame was presented and waits for the answer
    bool stalled = false;      // an answer is overdue: frames go without waiting
    bool stalledonce = false;  // said once, when the terminal is given back
    long deadline = 0;         // when the answer to the last request is overdue
};

// A start (or a return from a stop, whose requests may have been answered to the shell):
// reports is the count decoded so far.
flowcontrol startflow(bool answers, unsigned long reports);
// Whether a frame presented now must wait for the answer to the last request; notes the frame
// as pending when it must, and the answer as overdue when its time is up.
bool framewaits(flowcontrol* flow, unsigned long reports, long now);
// Whether a frame just sent is to be followed by a status request.
bool asksafterframe(const flowcontrol& flow);
// The request was sent after a frame of this many bytes, over a link of this round trip
// (-1 unmeasured).
void noterequest(flowcontrol* flow, size_t bytes, int roundtripms, long now);
// How long a waiting frame may still wait for its answer; -1 when none waits.
int framewaitleft(const flowcontrol& flow, long now);
