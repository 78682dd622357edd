#include "mac/ue_session.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/interpreter_lock.h"

namespace velk {

NativeUeMacSession::NativeUeMacSession(const UeCellParameters& cell)
    : cell(cell), worker(start_worker()) {}

Segments NativeUeMacSession::call_worker(UeMacRequestKind kind, ByteView payload) {
    InterpreterUnlocked unlocked;
    std::lock_guard lock(mutex);
    ensure_open();
    return worker->transact(kind, payload, ue_timeout);
}

Bytes NativeUeMacSession::snapshot() {
    constexpr std::string_view malformed = "malformed";
    InterpreterUnlocked unlocked;
    std::lock_guard lock(mutex);
    ensure_open();
    if (std::exchange(malformed_next_snapshot, false)) return {malformed.begin(), malformed.end()};
    return request_snapshot();
}

Bytes NativeUeMacSession::restart() {
    InterpreterUnlocked unlocked;
    std::lock_guard lock(mutex);
    ensure_open();
    auto replacement = start_worker();
    worker->shutdown(ue_timeout);
    worker = std::move(replacement);
    return request_snapshot();
}

void NativeUeMacSession::close() {
    InterpreterUnlocked unlocked;
    std::lock_guard lock(mutex);
    if (const auto closing = std::move(worker)) closing->shutdown(ue_timeout);
}

void NativeUeMacSession::abort() {
    std::lock_guard lock(mutex);
    worker.reset();
}

bool NativeUeMacSession::closed() {
    std::lock_guard lock(mutex);
    return !is_open();
}

void NativeUeMacSession::malform_next_snapshot() {
    std::lock_guard lock(mutex);
    ensure_open();
    malformed_next_snapshot = true;
}

bool NativeUeMacSession::is_open() const {
    return worker && worker->is_live();
}

void NativeUeMacSession::ensure_open() const {
    if (!is_open()) throw std::runtime_error(ue_profile.exchange.worker_closed);
}

std::unique_ptr<WorkerProcess> NativeUeMacSession::start_worker() const {
    auto started = spawn_worker(ue_profile);
    const Payload payload = ue_payload(UeMacSegmentKind::PARAMETERS, cell.encode());
    started->transact(UeMacRequestKind::OPEN, payload, ue_timeout);
    return started;
}

Bytes NativeUeMacSession::request_snapshot() {
    const Segments response = worker->transact(UeMacRequestKind::SNAPSHOT, {}, ue_timeout);
    return copy_of(find_segment(response, UeMacSegmentKind::SNAPSHOT, Presence::required));
}

}  // namespace velk
