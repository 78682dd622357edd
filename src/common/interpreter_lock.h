#pragma once

#include <Python.h>

#include <unistd.h>

namespace velk {

// Releases the interpreter lock for its lifetime.
//
// Declare it before any mutex guard, so that the mutex is released before the interpreter lock is
// taken back: a thread that holds the interpreter lock may be waiting for that mutex.
class InterpreterUnlocked {
public:
    InterpreterUnlocked() : thread(PyEval_SaveThread()) {}
    InterpreterUnlocked(const InterpreterUnlocked&) = delete;
    InterpreterUnlocked& operator=(const InterpreterUnlocked&) = delete;

    ~InterpreterUnlocked() {
        try {
            PyEval_RestoreThread(thread);
        } catch (...) {
            // The interpreter is exiting and ends this daemon thread with pthread_exit. That
            // forced unwind would abort the process on leaving a destructor, and the frames above
            // may not touch their Python objects any more, so the thread stays here for good.
            for (;;) pause();
        }
    }

private:
    PyThreadState* thread;
};

// The result of `work()`, run without the interpreter lock.
template <class Work>
auto without_interpreter_lock(Work work) {
    InterpreterUnlocked unlocked;
    return work();
}

}  // namespace velk
