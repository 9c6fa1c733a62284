// The procedure of the patrol thread: one session, run and deleted, then the
// main frame is told that the session ended. Its return value is the run's
// result code, which the document reads as the thread's exit code.
#pragma once

struct CPatrolContext;

int PatrolThreadProc(CPatrolContext* context);
