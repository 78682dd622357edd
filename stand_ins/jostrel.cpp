// The stand-in behind _caldrey.

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "gnb_cell.h"
#include "serve.h"

namespace velk::stand_in {
namespace {

// The limit makes it this process that runs out of memory, and not the machine.
[[noreturn]] void exhaust_memory() {
    constexpr size_t block_size = 1024 * 1024;
    constexpr rlimit limit{32 * block_size, 32 * block_size};
    if (setrlimit(RLIMIT_AS, &limit) != 0) crash();
    constexpr int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
    while (mmap(nullptr, block_size, PROT_READ | PROT_WRITE, flags, -1, 0) != MAP_FAILED) continue;
    _exit(EXIT_FAILURE);
}

[[noreturn]] void stay_silent_until_end_of_stream() {
    for (char ignored; read(STDIN_FILENO, &ignored, 1) > 0;) continue;
    _exit(EXIT_SUCCESS);
}

class PersistentGnb {
public:
    void operator()(const Request& request, Payload& response) {
        using enum GnbMacRequestKind;
        switch (request.kind.as<GnbMacRequestKind>()) {
            case STEP: return cell.run(cell.read_slot(request), response);
            case TEST_CRASH: crash();
            case TEST_OOM: exhaust_memory();
            case TEST_TIMEOUT: stay_silent_until_end_of_stream();
            default: return cell.handle(request, response);
        }
    }

private:
    GnbCell cell{GnbMacRequestKind::OPEN};
};

}  // namespace
}  // namespace velk::stand_in

int main() {
    return velk::stand_in::serve(velk::persistent_gnb_profile, velk::stand_in::PersistentGnb());
}
