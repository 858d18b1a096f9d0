/*
 * Reads and writes a filter record as the tag base fields, presetName, then the three category
 * sets in ECategorySet order. The copy constructor copies each set through CopyFrom, since the
 * sets cannot be copied.
 */
#include "core/CFilter.h"

#include "core/Stream.h"

CFilter::CFilter(Stream& stream) : Cmp3TagBase(stream), presetName(stream.ReadStdString()) {
  for (CCategoryContainer& set : categorySets) set.Read(stream);
}

CFilter::CFilter(const CFilter& other) : Cmp3TagBase(other), presetName(other.presetName) {
  for (int i = 0; i < 3; ++i) categorySets[i].CopyFrom(other.categorySets[i]);
}

void CFilter::Write(Stream& stream) const {
  Cmp3TagBase::Write(stream);
  stream.WriteString(presetName);
  for (const CCategoryContainer& set : categorySets) set.Write(stream);
}
