#pragma once
// The server keeps at most MAX_QUEUE_LENGTH entries and applies nothing of a command that would
// pass the bound; zubPlayer checks before it sends, so that it never shows rows the server refused.
#include <cstddef>
#include <optional>
#include <string>

// Nothing when adding entries to a playlist of rows keeps it within the bound; otherwise the text
// that tells the user so.
std::optional<std::string> QueueBoundError(long rows, size_t adding);
