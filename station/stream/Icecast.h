#pragma once
// Everything the stream player relies on from the Icecast server, in one place.
//
// - Source login: HTTP source protocol (PUT/SOURCE through libshout) as user "source" with the
//   server's source password. The login succeeds while Icecast runs and the password matches.
// - Mount: the path of the stream URL, i.e. the client's "http://server:port" followed by "/" and
//   the service name.
// - Format: MP3 ("audio/mpeg") or Ogg Vorbis ("audio/ogg"). An Ogg source must begin every
//   connection with the Vorbis header pages; Icecast keeps them and gives them to each listener
//   that joins, so after a reconnection the headers are sent again before any audio page.
// - Announced at login: name, URL, genre, description, public flag and the audio information
//   "bitrate", "channels", "samplerate", "quality" (passed through as text, "<unchanged>" too).
// - Title: one metadata entry "song" per song. MP3 listeners that ask with "Icy-MetaData: 1"
//   receive it as StreamTitle in the interleaved metadata. Icecast 2.4 takes title updates with
//   the source password for MP3 mounts only; Ogg listeners see the TITLE comment that the
//   encoder writes into each song's stream.
// - Failure: a send fails once the connection is broken (Icecast stopped, source kicked); a new
//   login then resumes the same mount. Listeners of the mount are dropped meanwhile.
// - Answers: the login is answered at once, and the stream is taken as fast as it is sent. An
//   Icecast that takes the connection but does not answer the login, or takes nothing more, for
//   StreamTimings::icecastTimeout counts as down (a stopped process does that, the kernel still
//   accepting its connections).
// - Pacing: Icecast does not pace a source; the player sends in real time itself.

inline constexpr const char* ICECAST_SOURCE_USER = "source";
inline constexpr const char* ICECAST_TITLE_KEY = "song";
inline constexpr const char* ICECAST_MP3_CONTENT_TYPE = "audio/mpeg";
inline constexpr const char* ICECAST_OGG_CONTENT_TYPE = "audio/ogg";
