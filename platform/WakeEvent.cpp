#include "platform/WakeEvent.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

WakeEvent::WakeEvent() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!fd) throw std::system_error(errno, std::generic_category(), "Cannot create a wake-up descriptor");
}

void WakeEvent::Signal() noexcept {
  const uint64_t one = 1;
  // Fails only when the counter is full, and then it is readable already.
  (void)!::write(fd.Get(), &one, sizeof one);
}

void WakeEvent::Clear() noexcept {
  uint64_t count;
  (void)!::read(fd.Get(), &count, sizeof count);
}
