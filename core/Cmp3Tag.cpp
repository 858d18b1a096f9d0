/*
 * Reads and writes the fields shared by tags and filters in the order name, rating, reserved1,
 * reserved2. The initializers run in member declaration order, which is also the record order. A
 * tag record adds its category set right after these fields.
 */
#include "core/Cmp3Tag.h"

#include "core/Stream.h"

Cmp3TagBase::Cmp3TagBase(Stream& stream)
    : name(stream.ReadStdString()),
      rating(stream.ReadByte()),
      reserved1(stream.ReadShort()),
      reserved2(stream.ReadShort()) {}

void Cmp3TagBase::Write(Stream& stream) const {
  stream.WriteString(name);
  stream.WriteByte(rating);
  stream.WriteShort(reserved1);
  stream.WriteShort(reserved2);
}

Cmp3Tag::Cmp3Tag(Stream& stream) : Cmp3TagBase(stream) { categories.Read(stream); }

void Cmp3Tag::Write(Stream& stream) const {
  Cmp3TagBase::Write(stream);
  categories.Write(stream);
}
