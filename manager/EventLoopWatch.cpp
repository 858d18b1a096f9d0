/*
 * Calls a function when a descriptor becomes readable or reports an exception, on the wx event
 * loop. The handler is shared: the watch's destructor marks it inactive, deletes the loop source,
 * and posts a CallAfter that holds a copy until a later pass, so the loop never uses a destroyed
 * handler.
 */
#include "manager/EventLoopWatch.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

namespace {

class Handler : public wxEventLoopSourceHandler {
public:
  explicit Handler(std::function<void()> readable) : readable(std::move(readable)) {}
  void OnReadWaiting() override { Call(); }
  void OnWriteWaiting() override {}
  // An exception is reported like readability, so the callback also sees the descriptor's error or
  // hangup.
  void OnExceptionWaiting() override { Call(); }
  // Cleared by the destructor; events still pending afterwards call nothing.
  bool active = true;

private:
  void Call() {
    if (active) readable();
  }
  std::function<void()> readable;
};

class LoopWatch : public DescriptorWatch {
public:
  LoopWatch(int descriptor, std::function<void()> readable)
      : handler(std::make_shared<Handler>(std::move(readable))) {
    source = wxEventLoopBase::AddSourceForFD(
        descriptor, handler.get(), wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
  }
  ~LoopWatch() override {
    // Deactivated first, so nothing runs the callback once the watch is going away.
    handler->active = false;
    delete source;  // the loop forgets the descriptor
    // The loop may still look at the handler after the callback that ended this watch returns.
    if (wxTheApp) wxTheApp->CallAfter([keep = handler] {});
  }

private:
  std::shared_ptr<Handler> handler;
  wxEventLoopSource* source = nullptr;
};

}  // namespace

std::unique_ptr<DescriptorWatch> WatchInEventLoop(int descriptor, std::function<void()> readable) {
  return std::make_unique<LoopWatch>(descriptor, std::move(readable));
}
