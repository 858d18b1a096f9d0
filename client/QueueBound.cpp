/*
 * Builds the texts that refuse a playlist change exceeding MAX_QUEUE_LENGTH; an empty result means
 * the command may be sent.
 */
#include "client/QueueBound.h"

#include "protocol/Protocol.h"

std::optional<std::string> QueueBoundError(long rows, size_t adding) {
  // A negative row count always passes. Otherwise the sum is checked, so 3 rows plus 2 new ones
  // need a bound of at least 5.
  if (rows < 0 || static_cast<size_t>(rows) + adding <= static_cast<size_t>(MAX_QUEUE_LENGTH)) return std::nullopt;
  return "The playlist holds at most " + std::to_string(MAX_QUEUE_LENGTH) + " songs: it has " + std::to_string(rows) +
         ", so these " + std::to_string(adding) + " cannot be added.";
}

std::optional<std::string> PositionsBoundError(size_t positions) {
  if (positions <= static_cast<size_t>(MAX_QUEUE_LENGTH)) return std::nullopt;
  return "The server's playlist holds at most " + std::to_string(MAX_QUEUE_LENGTH) + " songs, so the " +
         std::to_string(positions) + " selected cannot all be in it: nothing was sent, and the playlist was loaded "
         "again from the server.";
}
