/*
 * Encodes and decodes each command's payload. Writers append to a WireBuffer that goes out in one
 * send, and readers take one value at a time from a shared WireReader. Every count passes
 * WireReader::Count before any item is read. The service state goes out in three buffers, and the
 * two sides take turns with acknowledgements, so the server sends the next part only after the
 * client has answered the one before.
 */
#include "protocol/Messages.h"

#include "protocol/Wire.h"

void SendAck(int fd) { SendInt(fd, 0); }

// Reading the int consumes it and blocks until the peer has answered the part sent before.
void ReceiveAck(WireReader& in) { in.Int(); }

void AppendFileList(WireBuffer& out, const std::vector<FileEntry>& entries) {
  out.AppendInt(static_cast<int32_t>(entries.size()));
  for (const FileEntry& entry : entries) {
    out.AppendString(entry.name);
    out.AppendInt(entry.id);
  }
}

namespace {

// int n, then n items: the list grows only as its items arrive, whatever n claims.
template <class Read>
auto ReceiveItems(WireReader& in, Read read) -> std::vector<decltype(read(in))> {
  // INT32_MAX refuses only negative counts; memory stays bounded by the bytes that actually
  // arrive, because items are pushed one by one and nothing is reserved for n.
  const int32_t n = in.Count(INT32_MAX);
  std::vector<decltype(read(in))> items;
  for (int32_t i = 0; i < n; ++i) items.push_back(read(in));
  return items;
}

void AppendIntList(WireBuffer& out, const std::vector<int32_t>& values) {
  out.AppendInt(static_cast<int32_t>(values.size()));
  for (int32_t value : values) out.AppendInt(value);
}

}  // namespace

std::vector<FileEntry> ReceiveFileList(WireReader& in) {
  return ReceiveItems(in, [](WireReader& r) {
    FileEntry entry;
    entry.name = r.String();
    entry.id = r.Int();
    return entry;
  });
}

void SendIntList(int fd, const std::vector<int32_t>& values) {
  WireBuffer out;
  AppendIntList(out, values);
  out.Send(fd);
}

std::vector<int32_t> ReceiveIntList(WireReader& in, int32_t limit) {
  // Unlike ReceiveItems, this vector is sized up front, which is why a limit is needed: with a
  // limit of 1000, a count of 1001 throws before anything is allocated.
  std::vector<int32_t> values(in.Count(limit));
  for (int32_t& value : values) value = in.Int();
  return values;
}

void SendFilterRequest(int fd, const FilterRequest& request) {
  WireBuffer out;
  out.AppendInt(request.presetIndex);
  out.AppendString(request.wildcard);
  out.Send(fd);
}

FilterRequest ReceiveFilterRequest(WireReader& in) {
  FilterRequest request;
  request.presetIndex = in.Int();
  request.wildcard = in.String();
  return request;
}

void SendMoveRequest(int fd, const MoveRequest& request) {
  WireBuffer out;
  AppendIntList(out, request.removals);
  out.AppendInt(static_cast<int32_t>(request.insertions.size()));
  for (const Insertion& insertion : request.insertions) {
    out.AppendInt(insertion.position);
    out.AppendInt(insertion.id);
  }
  out.Send(fd);
}

MoveRequest ReceiveMoveRequest(WireReader& in, int32_t limit) {
  MoveRequest request;
  request.removals = ReceiveIntList(in, limit);
  // Each count is checked against the same limit on its own, so one request may hold up to limit
  // removals and up to limit insertions.
  request.insertions.resize(in.Count(limit));
  for (Insertion& insertion : request.insertions) {
    insertion.position = in.Int();
    insertion.id = in.Int();
  }
  return request;
}

void SendServiceRequest(int fd, const ServiceRequest& request) {
  WireBuffer out;
  out.AppendString(request.database);
  out.AppendInt(request.autoFillThreshold);
  out.AppendInt(request.timerMinutes);
  // The stream settings write their own wire form into the same buffer, so the whole request still
  // goes out in a single send.
  request.stream.Append(out);
  out.Send(fd);
}

ServiceRequest ReceiveServiceRequest(WireReader& in) {
  ServiceRequest request;
  request.database = in.String();
  request.autoFillThreshold = in.Int();
  request.timerMinutes = in.Int();
  request.stream.Receive(in);
  return request;
}

ServiceStateParts EncodeServiceState(const ServiceState& state) {
  ServiceStateParts parts;
  // The total is computed here from the three list sizes, and state.total is never encoded; for
  // example, 120 files, 8 queued entries and 5 presets send 133.
  parts.files.AppendInt(static_cast<int32_t>(state.files.size() + state.queue.size() + state.presets.size()));
  AppendFileList(parts.files, state.files);
  AppendFileList(parts.queue, state.queue);
  WireBuffer& rest = parts.rest;
  rest.AppendInt(static_cast<int32_t>(state.presets.size()));
  for (const PresetEntry& preset : state.presets) {
    rest.AppendString(preset.name);
    rest.AppendString(preset.wildcard);
  }
  // These seven ints are written in a fixed order that ReceiveServiceTail reads back in the same
  // order, so changing one list without the other breaks decoding.
  for (int32_t value : {state.selectedPreset, state.playerState, state.autoFillWord, state.random, state.repeat,
                        state.timerMinutes, state.minutesLeft})
    rest.AppendInt(value);
  return parts;
}

void SendServiceState(int fd, WireReader& in, const ServiceStateParts& parts) {
  // Each part is sent and its acknowledgement read before the next part, which matches
  // ReceiveServiceState acknowledging after each of its three reads.
  for (const WireBuffer* part : {&parts.files, &parts.queue, &parts.rest}) {
    part->Send(fd);
    ReceiveAck(in);
  }
}

void ReceiveServiceTail(WireReader& in, ServiceState* state) {
  state->presets = ReceiveItems(in, [](WireReader& r) {
    PresetEntry preset;
    preset.name = r.String();
    preset.wildcard = r.String();
    return preset;
  });
  for (int32_t* value : {&state->selectedPreset, &state->playerState, &state->autoFillWord, &state->random,
                         &state->repeat, &state->timerMinutes, &state->minutesLeft})
    *value = in.Int();
}

ServiceState ReceiveServiceState(int fd, WireReader& in) {
  ServiceState state;
  state.total = in.Int();
  state.files = ReceiveFileList(in);
  SendAck(fd);
  state.queue = ReceiveFileList(in);
  SendAck(fd);
  ReceiveServiceTail(in, &state);
  SendAck(fd);
  return state;
}

// Only one record is appended here; the caller writes the count n before the records, as
// ReceiveServiceList expects, and the field order must match its reads.
void AppendServiceRecord(WireBuffer& out, const ServiceRecord& record) {
  out.AppendString(record.name);
  out.AppendInt(record.idle);
  out.AppendString(record.ownerHost);
  out.AppendString(record.ownerAddress);
  out.AppendInt(record.queueLength);
  out.AppendInt(record.autoFill);
  out.AppendInt(record.timerMode);
  out.AppendInt(record.minutesLeft);
}

std::vector<ServiceRecord> ReceiveServiceList(WireReader& in) {
  return ReceiveItems(in, [](WireReader& r) {
    ServiceRecord record;
    record.name = r.String();
    record.idle = r.Int();
    record.ownerHost = r.String();
    record.ownerAddress = r.String();
    record.queueLength = r.Int();
    record.autoFill = r.Int();
    record.timerMode = r.Int();
    record.minutesLeft = r.Int();
    return record;
  });
}
