#pragma once
// Runs a long job (page rendering) on one worker thread while the host
// thread keeps yielding to the host, so the host stays responsive; to the
// host program the call stays synchronous.

#include <pthread.h>

using WorkerFunction = void (*)(void* context);
using ThreadStarter = int (*)(pthread_t* thread, void* (*routine)(void*), void* argument);

// Calls work(context) once on a new worker thread (2 MiB stack). The host
// thread yields to the host and sleeps 1 ms per step, calling poll(context)
// after every step and once more after the work is done, so that whatever
// the worker produced last is handed on. True when the work ran and the
// worker was joined; false when no thread could be started (then neither
// function is called). The starter is replaceable for tests.
bool RunOnWorkerThread(void* context, WorkerFunction work, WorkerFunction poll,
                       ThreadStarter starter = nullptr);
