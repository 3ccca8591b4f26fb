#pragma once
// ZV_ADDRESS_SANITIZER: 1 in a build under AddressSanitizer (GCC or Clang), else 0. Code that
// manages memory itself steps aside there, so that the sanitizer sees every allocation.
#if defined(__SANITIZE_ADDRESS__)
#define ZV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZV_ADDRESS_SANITIZER
#define ZV_ADDRESS_SANITIZER 0
#endif
