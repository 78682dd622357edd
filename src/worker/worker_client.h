// The client side of a private worker: its process, and the exchanges with it.
//
// Nothing here takes a lock or touches Python. The owner of a WorkerProcess sees to it that one
// thread uses it at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "worker/descriptor.h"
#include "worker/frame.h"
#include "worker/launch.h"
#include "worker/profile.h"
#include "worker/transport.h"

namespace velk {

// How many WorkerProcess records of this module are live in this process. Any thread may ask.
uint32_t live_workers();

// Owns one worker process and the socket to it. The record is live until the worker is reaped or
// forgotten, and dead for good after that.
class WorkerProcess {
public:
    explicit WorkerProcess(const WorkerProtocolProfile& profile);
    WorkerProcess(const WorkerProtocolProfile& profile, LaunchedWorker adopted,
                  uint32_t first_sequence = 1);
    WorkerProcess(const WorkerProcess&) = delete;
    ~WorkerProcess() { terminate(); }

    bool is_live() const { return pid > 0 && socket_fd.is_open(); }

    // Whether this process got the record through fork() and did not launch the worker itself.
    bool is_inherited() const;

    // One request and its response, which must be complete within `timeout` of the call.
    //
    // A dead record, an oversized payload and (where the profile says so) an inherited record are
    // refused with nothing sent. A failing status throws as its rule says. Every other failure
    // kills the worker, so a worker that survives is always at a frame boundary.
    Segments transact(Code kind, ByteView payload, Timeout timeout);

    // Asks the worker to exit and reaps it, allowing `timeout` for the answer and again for the
    // exit. The record is dead afterwards, also when this throws. Does nothing on a dead record.
    void shutdown(Timeout timeout);

    // Kills and reaps the worker. One that is not this process's child is only released.
    void terminate() noexcept;

    // Closes the socket and forgets the worker without signalling it.
    void release() noexcept;

private:
    struct Response {
        Code status;
        Segments segments;
    };

    uint32_t take_sequence();
    Response exchange(Code kind, ByteView payload, Timeout timeout);
    [[noreturn]] void raise_status(Code request, Code status);
    void await_exit(Deadline deadline);

    const WorkerProtocolProfile& profile;
    pid_t pid;
    Descriptor socket_fd;
    const pid_t owner_pid;
    uint32_t next_sequence;
};

std::unique_ptr<WorkerProcess> spawn_worker(const WorkerProtocolProfile& profile);

}  // namespace velk
