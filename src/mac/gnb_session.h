// The life of a gNB MAC session, shared by _caldrey and _brackwin.
//
// A session is open while it has a worker and closed for good once it has none. In a child made by
// fork() it reads as closed and never touches its mutex, which a thread of the parent may have held
// at that moment.
#pragma once

#include <nanobind/nanobind.h>

#include <sys/types.h>

#include <exception>
#include <memory>
#include <mutex>

#include "common/python_objects.h"
#include "worker/gnb_protocol.h"
#include "worker/worker_client.h"

namespace velk {

struct GnbSessionPolicy {
    const WorkerProtocolProfile& profile;
    GnbMacRequestKind open_request;
    // Whether a failed request closes the session although its worker survived it.
    bool (*closes_session)(GnbMacRequestKind request, const std::exception& failure);
};

struct GnbOpening {
    Payload payload;
    Timeout timeout_ms;
};

// Every member is called with the interpreter lock held.
class GnbSession {
public:
    // These release the interpreter lock while they wait for the worker.
    GnbSession(const GnbSessionPolicy& policy, const GnbOpening& opening);
    Segments call_worker(GnbMacRequestKind kind, ByteView payload);
    void close_session();

    // These keep it, also while they wait for another thread's exchange to end.
    void abort();
    bool closed();
    void enter();
    nb::bytes configuration_snapshot();

private:
    bool is_inherited() const;
    void ensure_same_process() const;
    void ensure_open() const;
    Segments transact_or_drop(GnbMacRequestKind kind, ByteView payload);

    const GnbSessionPolicy& policy;
    std::mutex mutex;  // Guards `worker`.
    std::unique_ptr<WorkerProcess> worker;
    Bytes configuration;
    const pid_t owner_pid;
    const Timeout timeout_ms;
};

}  // namespace velk
