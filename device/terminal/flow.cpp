/*
 * Paces frames by counting status reports against requests: framewaits decides, and after a sent
 * frame asksafterframe and noterequest set up the next wait.
 */
#include "device/terminal/flow.h"

#include <algorithm>

flowcontrol startflow(bool answers, unsigned long reports) {
    flowcontrol flow;
    flow.answers = answers;
    flow.base = reports;
    return flow;
}

static bool framewaitsnow(flowcontrol* flow, unsigned long reports, long now) {
    if (!flow->answers) {
        return false;
    }
    // With base 5 and asked 2, the count must reach 7; before any request, nothing waits.
    if (reports - flow->base >= flow->asked) {
        flow->stalled = false;
        return false;
    }
    if (!flow->stalled && now >= flow->deadline) {
        flow->stalled = flow->stalledonce = true;
    }
    return !flow->stalled;
}

bool framewaits(flowcontrol* flow, unsigned long reports, long now) {
    flow->pending = framewaitsnow(flow, reports, now);
    return flow->pending;
}

bool asksafterframe(const flowcontrol& flow) {
    // Asking nothing while stalled keeps asked fixed, so late answers can catch up.
    return flow.answers && !flow.stalled;
}

void noterequest(flowcontrol* flow, size_t bytes, int roundtripms, long now) {
    flow->asked++;
    // For 16000 bytes and 50 ms: 1000 + 50 + 2000 = 3050 ms from now.
    flow->deadline = now + flowanswerwaitms + std::max(roundtripms, 0) +
                     long(bytes / size_t(flowslowestbytesperms));
}

int framewaitleft(const flowcontrol& flow, long now) {
    if (!flow.pending) {
        return -1;
    }
    return int(std::max(flow.deadline - now, 0L));
}
