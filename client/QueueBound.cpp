#include "client/QueueBound.h"

#include "protocol/Protocol.h"

std::optional<std::string> QueueBoundError(long rows, size_t adding) {
  if (rows < 0 || static_cast<size_t>(rows) + adding <= static_cast<size_t>(MAX_QUEUE_LENGTH)) return std::nullopt;
  return "The playlist holds at most " + std::to_string(MAX_QUEUE_LENGTH) + " songs: it has " + std::to_string(rows) +
         ", so these " + std::to_string(adding) + " cannot be added.";
}
