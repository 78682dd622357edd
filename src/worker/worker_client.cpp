#include "worker/worker_client.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace velk {
namespace {

constexpr timespec reap_interval{.tv_sec = 0, .tv_nsec = 1'000'000};

std::atomic<uint32_t> live_worker_count{0};

StatusRule rule_for(const WorkerProtocolProfile& profile, Code status) {
    const auto rule = std::ranges::find(profile.status_rules, status, &StatusRule::status);
    if (rule != profile.status_rules.end()) return *rule;
    return {status, Error::runtime, profile.exchange.unknown_status, Worker::kept};
}

}  // namespace

uint32_t live_workers() {
    return live_worker_count;
}

// The record is allocated before the launch, so nothing can fail while a process has no owner.
std::unique_ptr<WorkerProcess> spawn_worker(const WorkerProtocolProfile& profile) {
    return std::make_unique<WorkerProcess>(profile);
}

WorkerProcess::WorkerProcess(const WorkerProtocolProfile& profile)
    : WorkerProcess(profile, launch_worker(profile.launch)) {}

WorkerProcess::WorkerProcess(const WorkerProtocolProfile& profile, LaunchedWorker adopted,
                             uint32_t first_sequence)
    : profile(profile),
      pid(adopted.pid),
      socket_fd(std::move(adopted.socket)),
      owner_pid(getpid()),
      next_sequence(first_sequence) {
    ++live_worker_count;
}

bool WorkerProcess::is_inherited() const {
    return getpid() != owner_pid;
}

Segments WorkerProcess::transact(Code kind, ByteView payload, Timeout timeout) {
    const ExchangeTexts& texts = profile.exchange;
    if (texts.after_fork && is_inherited()) throw std::runtime_error(texts.after_fork);
    if (!is_live()) throw std::runtime_error(texts.worker_closed);
    if (payload.size() > max_payload_size) throw std::invalid_argument(profile.payload.too_large);

    Response response{status_ok, {}};
    try {
        response = exchange(kind, payload, timeout);
    } catch (...) {
        terminate();
        throw;
    }
    if (response.status != status_ok) raise_status(kind, response.status);
    return std::move(response.segments);
}

uint32_t WorkerProcess::take_sequence() {
    return std::exchange(next_sequence, next_sequence == UINT32_MAX ? 1 : next_sequence + 1);
}

WorkerProcess::Response WorkerProcess::exchange(Code kind, ByteView payload, Timeout timeout) {
    const FrameHeader request{profile.magic, protocol_version, kind, take_sequence(),
                              static_cast<uint32_t>(payload.size())};
    const Deadline deadline = Clock::now() + timeout;
    send_all(socket_fd.get(), request.encode(), profile.transport);
    send_all(socket_fd.get(), payload, profile.transport);

    FrameHeader::Encoded encoded;
    recv_exact(socket_fd.get(), encoded, deadline, profile.transport);
    const FrameHeader header = FrameHeader::decode(encoded);
    if (header.magic != request.magic || header.version != request.version ||
        header.sequence != request.sequence) {
        throw std::runtime_error(profile.exchange.mismatch);
    }
    if (header.payload_size > max_payload_size) {
        throw std::runtime_error(profile.exchange.oversized);
    }

    Bytes body(header.payload_size);
    recv_exact(socket_fd.get(), body, deadline, profile.transport);
    const bool succeeded = header.code == status_ok;
    if (!succeeded && !profile.parses_failures) return {header.code, {}};

    Segments segments = parse_segments(body, profile.payload);
    if (succeeded && profile.check_response) profile.check_response(kind, segments);
    return {header.code, std::move(segments)};
}

void WorkerProcess::raise_status(Code request, Code status) {
    const StatusRule rule = rule_for(profile, status);
    if (rule.worker == Worker::killed || profile.all_or_nothing_request == request) terminate();
    if (rule.error == Error::value) throw std::invalid_argument(rule.message);
    if (rule.error == Error::key) throw KeyError(rule.message);
    throw std::runtime_error(rule.message);
}

void WorkerProcess::shutdown(Timeout timeout) {
    if (!is_live()) return;
    try {
        if (!transact(profile.shutdown_request, {}, timeout).empty()) {
            throw std::runtime_error(profile.shutdown.unexpected_segment);
        }
        socket_fd.close();
        await_exit(Clock::now() + timeout);
    } catch (...) {
        terminate();
        throw;
    }
}

void WorkerProcess::await_exit(Deadline deadline) {
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            release();
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
            throw std::runtime_error(profile.shutdown.exit_failed);
        }
        if (reaped < 0 && errno != EINTR) {
            release();
            throw std::runtime_error(profile.shutdown.reap_failed);
        }
        if (Clock::now() >= deadline) throw std::runtime_error(profile.shutdown.timed_out);
        nanosleep(&reap_interval, nullptr);
    }
}

void WorkerProcess::terminate() noexcept {
    socket_fd.close();
    // Only the pid of a running child is safe to signal. Once someone else has reaped the worker
    // (an ignored SIGCHLD, a wait for any child), its pid may belong to another process.
    if (pid > 0 && !is_inherited() && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
    }
    release();
}

void WorkerProcess::release() noexcept {
    socket_fd.close();
    if (std::exchange(pid, -1) > 0) --live_worker_count;
}

}  // namespace velk
