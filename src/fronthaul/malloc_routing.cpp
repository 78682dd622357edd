// _fendrel is linked with --wrap=malloc, which sends every `malloc` call in the module, nanobind's
// included, to `__wrap_malloc` and lets `__real_malloc` name the C library's. The symbols are
// hidden, so the rest of the process is not affected.

#include "fronthaul/alloc_plan.h"

extern "C" void* __real_malloc(size_t size);

extern "C" void* __wrap_malloc(size_t size) {
    return velk::plan_malloc(size);
}

void* velk::system_malloc(size_t size) {
    return __real_malloc(size);
}
