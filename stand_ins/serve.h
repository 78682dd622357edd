// The worker's side of the conversation, shared by the three stand-ins.
#pragma once

#include <functional>

#include "worker/frame.h"
#include "worker/profile.h"

namespace velk::stand_in {

// Thrown to answer a request with a failing status.
struct Refusal {
    Code status;
};

struct Request {
    // The first segment of `kind`. A request without one of at least `min_size` bytes is rejected.
    ByteView required(Code kind, size_t min_size = 1) const;

    Code kind;
    Segments segments;
};

using Handler = std::function<void(const Request& request, Payload& response)>;

// Answers requests on the standard streams and returns the exit status. It ends with the profile's
// shutdown request or with the stream, so that a stand-in never outlives its parent.
int serve(const WorkerProtocolProfile& profile, const Handler& handle);

// Dies by a signal, and leaves no core file.
[[noreturn]] void crash();

}  // namespace velk::stand_in
