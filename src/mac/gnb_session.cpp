#include "mac/gnb_session.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "common/interpreter_lock.h"

namespace velk {

GnbSession::GnbSession(const GnbSessionPolicy& policy, const GnbOpening& opening)
    : policy(policy), owner_pid(getpid()), timeout_ms(opening.timeout_ms) {
    // A local until the end: while the interpreter lock is released, another thread's __init__ can
    // build this object anew.
    auto started = spawn_worker(policy.profile);
    Segments response = without_interpreter_lock(
        [&] { return started->transact(policy.open_request, opening.payload, timeout_ms); });
    if (!response_shape_valid(policy.open_request, response)) {
        throw std::runtime_error("native gNB MAC initialization returned a malformed response");
    }
    configuration = std::move(response.front().bytes);
    worker = std::move(started);
}

Segments GnbSession::call_worker(GnbMacRequestKind kind, ByteView payload) {
    ensure_same_process();
    InterpreterUnlocked unlocked;
    std::lock_guard lock(mutex);
    ensure_open();
    Segments response = transact_or_drop(kind, payload);
    if (!response_shape_valid(kind, response)) {
        worker.reset();
        throw std::runtime_error("native gNB MAC operation returned a malformed response");
    }
    return response;
}

Segments GnbSession::transact_or_drop(GnbMacRequestKind kind, ByteView payload) {
    try {
        return worker->transact(kind, payload, timeout_ms);
    } catch (const std::exception& failure) {
        if (!worker->is_live() || policy.closes_session(kind, failure)) worker.reset();
        throw;
    } catch (...) {
        worker.reset();
        throw;
    }
}

void GnbSession::close_session() {
    if (is_inherited()) return worker.reset();
    InterpreterUnlocked unlocked;
    std::lock_guard lock(mutex);
    if (const auto closing = std::move(worker)) closing->shutdown(timeout_ms);
}

void GnbSession::abort() {
    if (is_inherited()) return worker.reset();
    std::lock_guard lock(mutex);
    worker.reset();
}

bool GnbSession::closed() {
    if (is_inherited()) return true;
    std::lock_guard lock(mutex);
    return !worker;
}

void GnbSession::enter() {
    ensure_same_process();
    std::lock_guard lock(mutex);
    ensure_open();
}

nb::bytes GnbSession::configuration_snapshot() {
    ensure_same_process();
    std::lock_guard lock(mutex);
    ensure_open();
    return bytes_from_vector(configuration);
}

bool GnbSession::is_inherited() const {
    return getpid() != owner_pid;
}

void GnbSession::ensure_same_process() const {
    if (is_inherited()) throw std::runtime_error("gNB MAC session cannot be used after fork");
}

void GnbSession::ensure_open() const {
    if (!worker) throw std::runtime_error("gNB MAC session is closed");
}

}  // namespace velk
