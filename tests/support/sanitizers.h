// Whether the tests (and so the tool beside them, built alike) run under
// AddressSanitizer, whose runtime reserves memory of its own at start: a
// test that limits a child's memory, or counts what it maps, cannot run
// there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UNDER_ADDRESS_SANITIZER = true;
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool UNDER_ADDRESS_SANITIZER = false;
#endif
