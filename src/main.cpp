// Main: the process around one run of the tool: the guard, the standard streams, the clock.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "driver.h"
#include "host.h"
#include "messages.h"
#include "run.h"
#include "streams.h"

namespace {
WorkArea work;       // the one work area of the run, static as the tool requires
CheckStores stores;  // and beside it the checks' stores, the rest of the run's state
}  // namespace

// ---- The memory of the mode that allocates ---------------------------------------------
// Only --decompile allocates (its containers); the plain run never does.
// The tool's own allocation functions take the place of the C++ library's,
// and where memory runs out the run ends with a message, as no exception
// would be caught; so the tool links nothing of the library's exception
// machinery. The GNU library's containers call the ends below for a size
// no allocation can have: the same message.

namespace {

[[noreturn]] void out_of_memory() {
    std::fflush(stdout);
    platform::StreamSink err(stderr);
    stop_with(err, framed::OUT_OF_MEMORY);
    std::fflush(stderr);
    std::_Exit(EXIT_STOPPED);
}

void* allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

}  // namespace

void* operator new(std::size_t size) {
    void* p = allocate(size);
    if (p == nullptr) out_of_memory();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#if defined(__GLIBCXX__)
// The names are the GNU library's own: its containers call these, and only
// a definition under the same reserved name takes their place.
// NOLINTBEGIN(bugprone-reserved-identifier)
namespace std {
void __throw_bad_alloc() { out_of_memory(); }
void __throw_bad_array_new_length() { out_of_memory(); }
void __throw_length_error(const char*) { out_of_memory(); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier)
#endif

int main(int argc, char** argv) {
    // First of all, before any file is opened (the clock's zone file
    // included): a closed standard descriptor must not become a file's.
    if (!platform::guard_process()) return EXIT_STOPPED;
    platform::StreamSink out(stdout);
    // Standard output goes out before every message, so that a log taking
    // both streams reads in the order of the run.
    platform::StreamSink err(stderr, &out);
    platform::Console console{out, err};
    char now[26];
    platform::local_time_text(now);
    int status = tool_main(work, stores, argc - 1, argv + 1, now, console);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}
