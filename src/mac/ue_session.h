// The life of a UE MAC session.
//
// A session is open while its worker is live, and closed for good once it is not. It has no guard
// against fork(): a child's requests go to the parent's worker over the inherited socket, and it
// waits for ever for a mutex that a thread of the parent held at the fork. Only the destructor is
// always safe there.
#pragma once

#include <memory>
#include <mutex>

#include "worker/ue_protocol.h"
#include "worker/worker_client.h"

namespace velk {

// Every member is called with the interpreter lock held.
class NativeUeMacSession {
public:
    // These release the interpreter lock while they wait for the worker.
    Segments call_worker(UeMacRequestKind kind, ByteView payload);
    Bytes snapshot();
    void close();

    // Replaces the worker and returns the new one's snapshot. The new worker is opened before the
    // old one is shut down, so a failure to open it leaves the session as it was.
    Bytes restart();

    // These keep the interpreter lock, also while they wait for the worker or for another thread.
    explicit NativeUeMacSession(const UeCellParameters& cell);
    void abort();
    bool closed();
    void malform_next_snapshot();

    const UeCellParameters cell;

private:
    bool is_open() const;
    void ensure_open() const;
    std::unique_ptr<WorkerProcess> start_worker() const;
    Bytes request_snapshot();

    std::mutex mutex;  // Guards the two members below.
    std::unique_ptr<WorkerProcess> worker;
    bool malformed_next_snapshot = false;
};

}  // namespace velk
