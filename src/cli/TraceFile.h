#pragma once
// Reading back a frame trace (probe or read with --trace): lines "<ISO 8601 time with
// milliseconds> <text>", where a text "> HEX" is a frame sent, "< HEX" one received and
// "< (...)" a note on the answer (none came, or no whole frame); other texts are the event log's.
// A read's lines name their meter before the text ("meter 12 > HEX"): the reads of
// `read --jobs` append to one file at once, and their lines interleave.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

struct TraceEntry {
  QString time;  // as written
  QString meter; // the meter's ID in a read's trace, else empty
  bool sent = false;
  QByteArray bytes; // the frame; empty for a note
  QString note;     // "no answer after 5000 ms", ...
};

// The tag of a read's trace lines.
QString MeterTraceTag(int64_t meterId);

// Whether `text` is a trace: its first line that is not blank starts with such a time stamp.
bool LooksLikeTrace(const QByteArray &text);

// The frame and note lines of a trace, in order; the event log's lines are left out.
QList<TraceEntry> TraceEntries(const QByteArray &text);
