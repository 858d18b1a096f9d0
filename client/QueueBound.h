#pragma once
// The server keeps at most MAX_QUEUE_LENGTH entries and applies nothing of a command that would
// pass the bound or names more positions than that; zubPlayer checks before it sends, so that it
// never shows rows the server refused, nor misses rows the server kept.
#include <cstddef>
#include <optional>
#include <string>

// Nothing when adding entries to a playlist of rows keeps it within the bound; otherwise the text
// that tells the user so.
std::optional<std::string> QueueBoundError(long rows, size_t adding);

// Nothing when a command may name this many playlist positions (a deletion, a move); otherwise
// the text that tells the user why nothing was sent: more rows than the server can hold mean the
// playlist no longer shows the server's queue.
std::optional<std::string> PositionsBoundError(size_t positions);
