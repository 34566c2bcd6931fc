// The client's waits and timer intervals in ms, with the values of the running
// program; tests shorten them. Every wait is a timer: the event loop runs on.
#pragma once

namespace lumara {

struct ClientTimings {
    int updateIntervalMs = 40;     // update timer while signed on
    int waitingIntervalMs = 1500;  // update timer while waiting for a new engine
    int aliveTimerMs = 5000;       // alive timer
    int aliveCheckAfterMs = 20000; // alive check at most this often
    int gapMs = 120000;            // an alive timer silent this long: reconnect
    int serverStartPauseMs = 300;  // after starting the callback server
    int listRetryLimitMs = 8000;   // view list retried this long after a sign-on
    int lostPauseMs = 4000;        // after a failed alive check
    int gapSignOffPauseMs = 500;
    int gapRetryPauseMs = 1000;
    int gapRetryLimitMs = 16000;
    int waitingListPauseMs = 2000;
    int waitingListLimitMs = 8001;
    int waitingObjectsFirstPauseMs = 3000;
    int waitingObjectsPauseMs = 1000;
    int waitingObjectsLimitMs = 22001;
    int callConnectMs = 3000; // library call limits
    int callReplyMs = 8000;
    int callDeadlineMs = 12000;   // a call not answered by then counts as failed
    int closeSignOffMs = 1000;    // a close waits this long at most for the sign-off
    // A user's proof goes this long after its challenge: the engine checks quicker
    // ones (no person types that fast) in a budget that guessers share.
    int personsPaceMs = 2100;
    // A proof the engine did not check ("*R": its budget of checks spent, the
    // challenge gone) is tried again after this pause, doubled at each retry.
    int notCheckedFirstPauseMs = 500;
    // A wait the engine tells with it ("*R:seconds") up to this long is waited
    // out before the next try; a longer one is said to the person.
    int notCheckedLongestSilentMs = 3000;
};

ClientTimings& Timings();

} // namespace lumara
